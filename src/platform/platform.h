// What the demo needs of the machine, one implementation per folder, chosen at link time:
// sdl/ (SDL2 window, GTK 3 setup dialog, the terminal) for the demo, headless/ (memory
// surfaces, a virtual clock, scripted answers) for the tools and the tests, web/ (the
// canvas, the page's form, the browser's decoders) for the page.
// The display rules (mode table, selection, retries, error texts) live in the shell on top
// of this layer; the layer itself only reports what happened.
#pragma once
#include <cstdint>

// ---- video system and modes ----

// One display mode as offered to the setup dialog; bpp 8, 16, 24 or 32.
struct PlatMode {
    int32_t width, height, bpp;
};

// Layout of a pixel format; red_mask tells 5-5-5 (0x7C00) from 5-6-5 (0xF800) at 16 bits.
struct PlatPixelFormat {
    int32_t bits;  // 8, 16, 24 or 32
    uint32_t red_mask, green_mask, blue_mask;
};

// Starts the video system. NO_DISPLAY: there is no display to show a window on (a layer
// never falls back to drawing where nobody sees it); FAILED: the system refused for another
// reason, which the layer has printed on standard error.
enum PlatVideoStart { PLAT_VIDEO_READY, PLAT_VIDEO_NO_DISPLAY, PLAT_VIDEO_FAILED };
PlatVideoStart plat_video_init();
// Fills up to `capacity` modes in the layer's order; returns how many were written.
int32_t plat_list_modes(PlatMode* modes, int32_t capacity);
// The desktop's pixel format (windowed mode draws in it); false when it cannot be read.
bool plat_desktop_format(PlatPixelFormat* format);
// The pixel format surfaces of a full-screen mode of `bits` get; false when the layer has
// no RGB format of that depth.
bool plat_mode_format(int32_t bits, PlatPixelFormat* format);
// The part of the desktop a window can take (panels and docks left out where the system
// says); false when it cannot be read.
bool plat_desktop_area(int32_t* width, int32_t* height);

// ---- the demo window ----

// Opens the demo window: full screen covers the desktop (the frame is scaled to fit with its
// aspect kept, the cursor hidden, the desktop mode untouched); windowed gives a resizable
// window whose drawing area is width x height. False when the window cannot be made.
// A frame of another size than the drawing area is scaled by the largest whole multiple with
// nearest pixels, then the rest of the way linearly, its aspect kept.
bool plat_window_open(const char* title, int32_t width, int32_t height, bool fullscreen,
                      bool always_on_top);

// ---- the surface ----

// A surface of width x height in one of the five depths: 8 (palettised), 15 (5-5-5),
// 16 (5-6-5), 24 (bytes B, G, R) or 32 (0x00RRGGBB). False when it cannot be made.
bool plat_surface_create(int32_t width, int32_t height, int32_t bpp);
bool plat_surface_exists();

struct PlatLock {
    uint8_t* pixels;
    int32_t pitch;  // bytes from one row to the next
    int32_t width, height;
};
enum PlatLockResult { PLAT_LOCK_OK, PLAT_LOCK_LOST, PLAT_LOCK_FAILED };
PlatLockResult plat_surface_lock(PlatLock* lock);
// Brings a lost surface back; false when that failed too.
bool plat_surface_restore();
// Ends the lock; false when the surface refused it (the caller may try again).
bool plat_surface_unlock();
// Shows the surface in the window, scaled to the drawing area with its aspect kept.
void plat_surface_show();

// The display's 256-entry colour table, three 6-bit values (R, G, B) per entry; an 8-bit
// surface shows its pixels through it.
void plat_palette_set(const uint8_t* rgb6);
void plat_palette_get(uint8_t* rgb6);

// Frees the surface and the window and shows the cursor again; safe when nothing exists.
void plat_display_release();

// ---- events ----

enum PlatEventKind { PLAT_EVENT_OTHER, PLAT_EVENT_CLOSE, PLAT_EVENT_CHAR };
struct PlatEvent {
    PlatEventKind kind;
    uint16_t ch;  // PLAT_EVENT_CHAR: the character typed (Escape = 27, Enter = 13)
};
// Takes at most one pending event; false when there was none.
bool plat_poll_event(PlatEvent* event);

// ---- message boxes (also printed on standard error) ----

void plat_message_box_error(const char* caption, const char* text);
// True for Yes.
bool plat_message_box_yes_no(const char* caption, const char* text);

// ---- screen saver ----

bool plat_screensaver_active();
void plat_screensaver_set(bool active);

// ---- setup dialog ----

enum PlatDialogOutcome { PLAT_DIALOG_START, PLAT_DIALOG_EXIT, PLAT_DIALOG_CLOSE };
struct PlatDialogResult {
    PlatDialogOutcome outcome;
    int32_t combo_index;    // -1: the list had no current selection
    bool fullscreen;        // "Fullscreen" pressed
    bool always_on_top;     // "Always on top" pressed
};
// Runs the modal setup dialog with the mode strings in order and `default_index` selected
// (-1: none); "SoundConfig" opens the sound kit's dialog from inside.
PlatDialogResult plat_setup_dialog(const char* caption, const char* const* mode_labels,
                                   int32_t mode_count, int32_t default_index);

// ---- time and the console keyboard ----

// Monotonic milliseconds (the headless clock is virtual).
uint32_t plat_clock_ms();
// Monotonic microseconds, for measuring frames (headless: the virtual clock times 1000).
uint64_t plat_clock_us();
// The console key buffer: fed by the terminal when standard input is one, by S and s typed
// into the demo window, and (headless) by the tests. plat_kbhit never blocks; plat_getch
// takes the oldest key (0 when there is none).
bool plat_kbhit();
int plat_getch();
void plat_console_key_push(int ch);
