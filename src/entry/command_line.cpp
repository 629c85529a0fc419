/*
 * Turns the program's arguments into EntryOptions and finds a requested display mode in the mode
 * list. entry_options_parse walks argv once. It splits --name=value, otherwise takes the next
 * argument as the value, and hands --mode text to entry_parse_mode. It stops with a message at the
 * first error. entry_find_mode matches a parsed size and depth against mode_table.
 */
#include "entry/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shell/display.h"

const char* const ENTRY_USAGE =
    "usage: virrastel [OPTIONS]\n"
    "\n"
    "Without options the setup dialog opens: choose a display mode, full screen or a\n"
    "window, always on top and the sound output, then Start!. Any of --mode, --window and\n"
    "--always-on-top skips the dialog.\n"
    "\n"
    "  --mode WxH[xBPP]     show in this mode of the list (see --list-modes); without BPP\n"
    "                       the last listed depth of that size, as the dialog picks its\n"
    "                       default\n"
    "  --window             show in a window (drawn in the desktop's own depth) instead of\n"
    "                       full screen; without --mode the dialog's default mode\n"
    "  --always-on-top      keep the demo window above the others\n"
    "  --no-sound           play without sound\n"
    "  --sound-device NAME  play through this output device (the default one when it is\n"
    "                       not there)\n"
    "  --list-modes         print the modes the dialog offers, one WxHxBPP a line\n"
    "  --version            print the version\n"
    "  --help               print this text\n"
    "\n"
    "Keys: Escape ends the show; S writes the frame on screen to shoot.jpg in the current\n"
    "folder.\n"
    "\n"
    "virr.dat, the demo's data, is looked for in the current folder, then beside the\n"
    "program, then in ../share/virrastel from the program's folder (where the package puts\n"
    "it: /usr/share/virrastel/virr.dat).\n"
    "\n"
    "Exit status: 0 after Escape; 1 after Exit or closing the dialog or the demo window, a\n"
    "display error or missing or damaged data; 2 for a command-line error.\n";

// A whole decimal number from 1 to 65535 at p; p moves past it.
static bool read_number(const char*& p, int32_t* value) {
    // A digit is required first because strtol would also accept leading spaces and a sign.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    // errno catches values beyond long. p moves only after success, so after a failure it still
    // points at the bad text.
    if (errno || v < 1 || v > 65535) return false;
    *value = int32_t(v);
    p = end;
    return true;
}

// Accepts "640x480" (bpp 0), "640x480x32" and "640x480x32bpp". "640x480bpp" fails because bpp may
// only follow a depth. The outputs are written only when the whole text matched.
bool entry_parse_mode(const char* text, int32_t* width, int32_t* height, int32_t* bpp) {
    const char* p = text;
    int32_t w = 0, h = 0, b = 0;
    if (!read_number(p, &w) || (*p != 'x' && *p != 'X')) return false;
    ++p;
    if (!read_number(p, &h)) return false;
    if (*p == 'x' || *p == 'X') {
        ++p;
        if (!read_number(p, &b)) return false;
        // The suffix must be exactly the lowercase rest of the text.
        if (!std::strcmp(p, "bpp")) p += 3;
    }
    if (*p) return false;
    *width = w;
    *height = h;
    *bpp = b;
    return true;
}

bool entry_options_parse(int argc, char** argv, EntryOptions* o, std::string* error) {
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // Options with a value also take it as --name=value.
        std::string name = arg, value;
        bool inline_value = false;
        // Split at the first '=', so "--mode=640x480" gives name --mode and value 640x480.
        // Single-dash arguments are never split.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            name = arg.substr(0, arg.find('='));
            value = arg.substr(arg.find('=') + 1);
            inline_value = true;
        }
        const bool wants_value = name == "--mode" || name == "--sound-device";
        if (wants_value && !inline_value) {
            if (i + 1 >= argc) {
                *error = name + " needs a value";
                return false;
            }
            // Taken even when it starts with a dash: "--mode --window" then fails in
            // entry_parse_mode.
            value = argv[++i];
        } else if (!wants_value && inline_value) {
            *error = "unknown option " + arg;
            return false;
        }

        // Flags only set their fields to true. Repeating --mode or --sound-device keeps the last
        // value.
        if (name == "--help" || name == "-h") o->help = true;
        else if (name == "--version") o->version = true;
        else if (name == "--list-modes") o->list_modes = true;
        else if (name == "--window") o->window = true;
        else if (name == "--always-on-top") o->always_on_top = true;
        else if (name == "--no-sound") o->no_sound = true;
        else if (name == "--sound-device") {
            // "--sound-device=" gives an empty value and is refused here.
            if (value.empty()) {
                *error = "--sound-device needs a device name";
                return false;
            }
            o->sound_device = value;
        } else if (name == "--mode") {
            if (!entry_parse_mode(value.c_str(), &o->width, &o->height, &o->bpp)) {
                *error = "--mode wants WxH or WxHxBPP, for example 640x480x32, not '" + value + "'";
                return false;
            }
            o->mode_given = true;
        } else if (arg.rfind("-", 0) == 0) {
            *error = "unknown option " + arg;
            return false;
        } else {
            *error = "unexpected argument " + arg;
            return false;
        }
    }
    // Checked after the loop, so the conflict is found in either order.
    if (o->no_sound && !o->sound_device.empty()) {
        *error = "--no-sound and --sound-device exclude each other";
        return false;
    }
    return true;
}

int32_t entry_find_mode(int32_t width, int32_t height, int32_t bpp) {
    int32_t index = -1;
    for (int32_t i = 0; i < mode_count; i++) {
        const DisplayMode& m = mode_table[i];
        if (m.width != width || m.height != height) continue;
        // The loop does not stop at a match, so the last matching entry wins. With bpp 0 any
        // positive depth matches, which gives the last listed depth of that size. Returns -1 when
        // nothing matches.
        if (bpp ? m.bpp == bpp : m.bpp > 0) index = i;
    }
    return index;
}
