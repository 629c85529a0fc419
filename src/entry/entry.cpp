// Program entry: the dialog (or the command line's choices), the show, the desktop given back.
#include "entry/entry.h"

#include <cstdio>
#include <string>

#include "demo/demo.h"
#include "entry/command_line.h"
#include "platform/platform.h"
#include "platform/sound_kit.h"
#include "shell/display.h"
#include "shell/setup_dialog.h"
#include "shell/shell.h"

#ifndef VIRR_VERSION
// --version prints this when the build does not define VIRR_VERSION.
#define VIRR_VERSION "unknown"
#endif

// Both paths need the display created here before the dialog, the mode list or a stored choice.
static void entry_start() {
    if (!app_title) app_title = "VIRRASTEL BY Quelmora 1099";
    poll_messages();
    display_create();
}

// The screen saver is switched off only when it was on; screensaver_was_active keeps what was seen
// before the show.
static int entry_show() {
    screensaver_was_active = plat_screensaver_active() ? 1 : 0;
    if (screensaver_was_active == 1) plat_screensaver_set(false);

    poll_messages();
    demo_run();
    poll_messages();
    display_shutdown();
    return 0;
}

int shell_main() {
    entry_start();
    setup_dialog_run();  // returns only on Start!
    return entry_show();
}

int entry_main(int argc, char** argv) {
    // With no arguments the program runs exactly as shell_main.
    if (argc <= 1) return shell_main();

    EntryOptions options;
    std::string error;
    if (!entry_options_parse(argc, argv, &options, &error)) {
        std::fprintf(stderr, "virrastel: %s\nusage: virrastel [OPTIONS] ('virrastel --help' lists them)\n",
                     error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ENTRY_USAGE, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("virrastel %s\n", VIRR_VERSION);
        return 0;
    }
    // The sound kit is told only when an option asked; a device name longer than the field is cut
    // to fit.
    if (options.no_sound || !options.sound_device.empty()) {
        SoundKitSettings sound{};
        sound.no_sound = options.no_sound;
        std::snprintf(sound.device_name, sizeof sound.device_name, "%s", options.sound_device.c_str());
        sound_kit_choose(sound);
    }

    entry_start();
    // The display was created for this, so it is released before returning.
    if (options.list_modes) {
        for (int32_t i = 0; i < mode_count; i++)
            std::printf("%dx%dx%d\n", mode_table[i].width, mode_table[i].height, mode_table[i].bpp);
        display_shutdown();
        return 0;
    }
    // Only --mode, --window or --always-on-top skip the dialog; sound options alone still show it.
    if (!options.mode_given && !options.window && !options.always_on_top) {
        setup_dialog_run();
        return entry_show();
    }

    // With --window or --always-on-top but no --mode, the dialog's default selection is used.
    int32_t mode = options.mode_given ? entry_find_mode(options.width, options.height, options.bpp)
                                      : setup_default_selection();
    // A nonzero bpp prints all three numbers, e.g. "no such display mode: 640x480x8".
    if (mode < 0) {
        if (options.bpp)
            std::fprintf(stderr, "virrastel: no such display mode: %dx%dx%d (see --list-modes)\n", options.width,
                         options.height, options.bpp);
        else if (options.mode_given)
            std::fprintf(stderr, "virrastel: no such display mode: %dx%d (see --list-modes)\n", options.width,
                         options.height);
        else
            std::fprintf(stderr, "virrastel: no display mode is listed\n");
        display_shutdown();
        return 2;
    }
    // What Start! would store for this choice.
    setup_store_start(mode, !options.window, options.always_on_top);
    return entry_show();
}
