// The demo program: no arguments, no configuration; everything is chosen in the dialog.
#include "shell/shell.h"

int main() { return shell_main(); }
