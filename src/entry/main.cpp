// The demo program. Without arguments everything is chosen in the setup dialog.
#include "entry/entry.h"

int main(int argc, char** argv) { return entry_main(argc, argv); }
