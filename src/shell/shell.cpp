// Window events, fatal errors and the release of the display.
#include "shell/shell.h"

#include "platform/platform.h"
#include "resources/memory.h"
#include "shell/display.h"
#include "shell/raster_driver.h"

const char* app_title = nullptr;
int32_t windowed_mode = 0;
int32_t always_on_top = 0;
int32_t selected_mode = SELECTED_MODE_NONE;
int32_t screensaver_was_active = 0;
uint16_t last_key_char = 0;

// The demo window's close box: the desktop is restored before the process ends.
[[noreturn]] static void main_window_close() {
    display_shutdown();
    resources_exit(1);
}

void poll_messages() {
    PlatEvent event;
    if (!plat_poll_event(&event)) return;
    switch (event.kind) {
    case PLAT_EVENT_CLOSE: main_window_close();
    case PLAT_EVENT_CHAR:
        // Characters come one byte wide, as to a window of the desktop's code page; one that
        // does not fit is '?'. A wider one could end in 27 (U+041B) and read as Escape.
        last_key_char = event.ch > 0xFF ? uint16_t('?') : event.ch;
        // The screenshot key is read from the console keyboard; a window has focus instead.
        if (event.ch == 'S' || event.ch == 's') plat_console_key_push(event.ch);
        break;
    case PLAT_EVENT_OTHER: break;
    }
}

void fatal_error(const char* text) {
    fatal_line_show(text);
    resources_exit(1);
}

void fatal_line_show(const char* text) {
    display_shutdown();  // so the message is shown on the normal desktop
    plat_message_box_error(app_title ? app_title : "VIRRASTEL BY Quelmora 1099", text);
}

void display_shutdown() {
    resources_fatal_hook = nullptr;  // no window left to show a message over
    if (display_video_ready) {
        plat_display_release();
        display_primary_ready = display_back_ready = false;
        display_video_ready = false;
        if (screen_bpp == 8) vga_palette_load(saved_palette);
    }
    if (screensaver_was_active == 1) plat_screensaver_set(true);
}
