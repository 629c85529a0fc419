// virrtool's subcommand table. Each cmd_*.cpp defines its commands and registers them
// with a static VirrCommand object, so adding a command touches no other file.
#pragma once
#include <cstdio>

struct VirrCommand {
    const char* name;      // first word on the command line ("pack", "image", ...)
    const char* summary;   // one line for the overview
    const char* usage;     // full usage text printed by --help
    int (*run)(int argc, char** argv);  // argv[0] is the command name; returns the exit status
    VirrCommand* next;

    VirrCommand(const char* n, const char* s, const char* u, int (*r)(int, char**));
};

// Prints "virrtool NAME: MESSAGE" and the usage hint on standard error; returns 2.
int virr_usage_error(const VirrCommand& cmd, const char* message);
// True when argv holds -h or --help.
bool virr_wants_help(int argc, char** argv);
