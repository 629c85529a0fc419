// virrtool's subcommand table. Each cmd_*.cpp defines its commands and registers them
// with a static VirrCommand object, so adding a command touches no other file.
#pragma once
#include <cstdint>
#include <cstdio>

struct VirrCommand {
    const char* name;      // first word on the command line ("pack", "image", ...)
    const char* summary;   // one line for the overview
    const char* usage;     // full usage text printed by --help
    int (*run)(int argc, char** argv);  // argv[0] is the command name; returns the exit status
    VirrCommand* next;

    VirrCommand(const char* n, const char* s, const char* u, int (*r)(int, char**));
};

// Exit statuses: 0 done, 1 bad input or a failure on the way, 2 a usage error.
constexpr int VIRR_EXIT_FAILED = 1;
constexpr int VIRR_EXIT_USAGE = 2;

// While a command runs, each line on stdout or stderr reaches standard error as
// "virrtool NAME: LINE", the libraries' own lines included; a command prints its messages
// without the prefix.
// Prints "virrtool NAME: MESSAGE; see 'virrtool NAME --help'" on standard error; returns 2.
int virr_usage_error(const VirrCommand& cmd, const char* message);
// Prints "virrtool NAME: MESSAGE" (printf-style) on standard error; returns 1.
int virr_fail(const VirrCommand& cmd, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Standard error as it is, without the prefix: for a line redrawn in place on a terminal.
extern FILE* virr_terminal;
// True when argv holds -h or --help.
bool virr_wants_help(int argc, char** argv);

// The libraries print their fatal lines ("FILE ERROR: ...") on standard output, as the demo
// must; for the tool they are errors. So while a command runs, standard output goes to
// standard error (tagged as above) until the command calls this, just before it prints its
// own results.
void virr_data_output();

// --size WxH for every command that draws: each side 1 to VIRR_MAX_SIDE and at most
// VIRR_MAX_PIXELS pixels in all (the frame and its depth buffer take 8 bytes a pixel).
constexpr int32_t VIRR_MAX_SIDE = 16384;
constexpr int64_t VIRR_MAX_PIXELS = int64_t(1) << 26;
extern const char* const VIRR_SIZE_ERROR;  // the message for a size outside these limits
bool virr_parse_size(const char* text, int32_t* width, int32_t* height);
