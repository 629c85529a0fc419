// virrastel's command line: options for scripts, kiosks and packages. Without any, the
// program behaves as it always did (the setup dialog).
#pragma once
#include <cstdint>
#include <string>

struct EntryOptions {
    bool help = false;
    bool version = false;
    bool list_modes = false;
    bool mode_given = false;    // --mode: the dialog is skipped
    int32_t width = 0, height = 0;
    int32_t bpp = 0;            // 0: chosen as the dialog would (the last listed depth of that size)
    bool window = false;        // --window
    bool always_on_top = false; // --always-on-top
    bool no_sound = false;
    std::string sound_device;   // empty: the system's default output
};

// The --help text; the manual page is made from it too.
extern const char* const ENTRY_USAGE;

// Reads argv[1..argc-1]. False with `error` naming what is wrong (an unknown option, a
// missing or malformed value).
bool entry_options_parse(int argc, char** argv, EntryOptions* options, std::string* error);

// "WxH" or "WxHxBPP" (a trailing "bpp" as the dialog writes it is accepted); bpp 0 when
// left out. False for anything else.
bool entry_parse_mode(const char* text, int32_t* width, int32_t* height, int32_t* bpp);

// The mode_table index of width x height at bpp; bpp 0 takes the last listed entry of that
// size with a positive depth, the dialog's own rule for its default. -1 when none is listed.
int32_t entry_find_mode(int32_t width, int32_t height, int32_t bpp);
