// The shell: the viewer's choices from the setup dialog, window events, the
// fatal-error path and the release of the display.
#pragma once
#include <cstdint>

constexpr int32_t SELECTED_MODE_NONE = 0xFFFF;

extern const char* app_title;           // window title and caption of every message box
extern int32_t windowed_mode;           // 1: run in a window
extern int32_t always_on_top;           // 1: keep the demo window above the others
extern int32_t selected_mode;           // mode_table index from the dialog, or SELECTED_MODE_NONE
extern int32_t screensaver_was_active;  // 1: the screen saver was switched off by us
extern uint16_t last_key_char;          // the last character typed into the window; never cleared

// Handles at most one pending window event: the close box ends the process (status 1),
// a typed character sets last_key_char (S and s also reach the console key buffer).
void poll_messages();

// Restores the desktop, shows `text` in a message box captioned app_title, exits with 1.
[[noreturn]] void fatal_error(const char* text);
// The program's fatal lines from below (a missing file, no memory, a broken scene), once a
// window exists: the desktop restored, then the same message box as fatal_error's. The
// caller prints the line and ends the process.
void fatal_line_show(const char* text);

// Releases the window and the surface, puts the palette back, switches the screen saver on
// again when we switched it off. Safe to call more than once and before anything was opened.
void display_shutdown();
