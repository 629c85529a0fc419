// The setup dialog: its list, its default selection and what its buttons store.
#include "shell/setup_dialog.h"

#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "resources/memory.h"
#include "shell/shell.h"

std::string setup_mode_label(const DisplayMode& mode) {
    char text[64];
    std::snprintf(text, sizeof text, "%ix%ix%ibpp", mode.width, mode.height, mode.bpp);
    return text;
}

int32_t setup_default_selection() {
    int32_t index = -1;
    for (int32_t i = 0; i < mode_count; i++)
        if (mode_table[i].width == 320 && mode_table[i].height == 240 && mode_table[i].bpp > 0)
            index = i;
    // No 320x240: the first entry still starts a show the viewer can see.
    if (index < 0 && mode_count > 0) index = 0;
    return index;
}

uint64_t setup_start_us = 0;

void setup_store_start(int32_t combo_index, bool fullscreen, bool on_top) {
    setup_start_us = plat_clock_us();
    selected_mode = combo_index >= 0 && combo_index < mode_count ? combo_index : SELECTED_MODE_NONE;
    windowed_mode = fullscreen ? 0 : 1;
    always_on_top = on_top ? 1 : 0;
}

void setup_dialog_run() {
    // The list is in table order, so a list position is a mode_table index.
    std::vector<std::string> labels;
    for (int32_t i = 0; i < mode_count; i++) labels.push_back(setup_mode_label(mode_table[i]));
    std::vector<const char*> pointers;
    for (const std::string& label : labels) pointers.push_back(label.c_str());

    PlatDialogResult result = plat_setup_dialog(SETUP_DIALOG_CAPTION, pointers.data(), mode_count,
                                                setup_default_selection());
    if (result.outcome != PLAT_DIALOG_START) resources_exit(1);
    setup_store_start(result.combo_index, result.fullscreen, result.always_on_top);
}
