// The display as the setup dialog would leave it for an offline run of the show: full screen
// in the one mode W x H x 32 on the headless layer. Shared by capture and bench.
#pragma once
#include <cstdint>

#include "platform/headless/headless.h"
#include "shell/display.h"
#include "shell/shell.h"

inline void headless_show_display(int32_t width, int32_t height) {
    headless_reset();
    headless_set_modes({{width, height, 32}});
    display_create();
    selected_mode = 0;
    windowed_mode = 0;
    always_on_top = 0;
}
