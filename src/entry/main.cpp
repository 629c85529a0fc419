// The demo program: no arguments, no configuration; everything is chosen in the dialog.
#include "entry/entry.h"

int main() { return shell_main(); }
