// The demo program's entry: the layer above the show that ties the shell's dialog and display
// to the demo's run.
#pragma once

// The whole program: dialog, screen saver off, demo_run, display released. Returns 0 after
// Escape; every other way out ends the process with status 1.
int shell_main();

// The program with its command line: no arguments is shell_main; the options (see
// ENTRY_USAGE) answer at once or choose what the dialog would. Returns the exit status
// (2 for a command-line error).
int entry_main(int argc, char** argv);
