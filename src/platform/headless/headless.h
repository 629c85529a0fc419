// Control of the headless platform layer, for the tools and the tests: the modes and the
// desktop it pretends to have, faults to inject, a virtual clock, scripted keys and dialog
// answers, and a sink that receives every presented surface.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mode_list.h"
#include "platform/platform.h"

// Back to the defaults: the classic sizes, 1440x1080 and 1920x1080 at 8, 16, 24 and 32 bits,
// a 32-bit 1920x1080 desktop, no faults, clock at 0 without steps, no sink, empty key queues, no
// message boxes recorded, the dialog answering Start! with its defaults.
void headless_reset();

// ---- modes and desktop ----

void headless_set_modes(const std::vector<PlatMode>& modes);
// bpp 8, 15, 16, 24 or 32. A 15-bit desktop also gives 16-bit full-screen modes the 5-5-5
// layout, as a card without 5-6-5 would. Unless a list was set, the desktop's size (and its
// 4:3 size of the full height) joins the classic sizes in the mode list. The whole desktop
// is the area a window can take.
void headless_set_desktop(int32_t width, int32_t height, int32_t bpp);
// The sizes the monitor reports besides the desktop's own (none after a reset); they join
// the list as the SDL layer's do, thinned to the caller's room.
void headless_set_monitor_sizes(const std::vector<PlatSize>& sizes);
// Extra bytes at the end of every surface row (filled with HEADLESS_PADDING_BYTE).
void headless_set_row_padding(int32_t bytes);
constexpr uint8_t HEADLESS_PADDING_BYTE = 0xCD;

// ---- faults ----

void headless_fail_video_init(bool fail);
// No display at all, as in a session without one.
void headless_set_no_display(bool none);
// The next `count` locks report a lost surface (each is followed by a restore).
void headless_lose_surface_locks(int32_t count);
void headless_fail_window_open(bool fail);
void headless_fail_surface_create(bool fail);
// The answer to the next Yes/No message boxes (default Yes).
void headless_set_yes_no_answer(bool yes);

// ---- presented frames ----

struct HeadlessFrame {
    int32_t width, height, pitch, bpp;  // bpp 8, 15, 16, 24 or 32
    const uint8_t* pixels;              // the surface, pitch bytes per row
    const uint8_t* palette;             // 768 bytes of 6-bit R, G, B at 8 bits, else null
};
using HeadlessSink = void (*)(const HeadlessFrame& frame, void* user);
// Called at every present with the surface just converted; null drops the frames.
void headless_set_present_sink(HeadlessSink sink, void* user);
// The current surface (pixels null when there is none).
HeadlessFrame headless_surface();
int32_t headless_present_count();

// ---- clock ----

void headless_clock_set(uint32_t start_ms);
// After k presents the clock reads start + floor(k * numerator_ms / denominator) plus what
// headless_clock_advance added; a capture at N frames a second passes (1000, N).
void headless_clock_step_per_present(uint32_t numerator_ms, uint32_t denominator);
void headless_clock_advance(uint32_t ms);

// ---- keys and window events ----

void headless_push_console_key(int ch);        // what plat_kbhit / plat_getch read
void headless_push_window_char(uint16_t ch);   // a character typed into the demo window
void headless_push_window_close();             // the window's close box

// ---- setup dialog ----

// What the dialog answers next: Start! with the given combo index (-1 keeps the dialog's
// default selection) and toggles, or Exit, or the close box.
void headless_set_dialog_answer(PlatDialogOutcome outcome, int32_t combo_index = -1,
                                bool fullscreen = true, bool always_on_top = false);
struct HeadlessDialogRecord {
    bool shown;
    std::string caption;
    std::vector<std::string> mode_labels;
    int32_t default_index;
};
const HeadlessDialogRecord& headless_dialog_record();

// ---- what the layer did ----

enum HeadlessBoxKind { HEADLESS_BOX_ERROR, HEADLESS_BOX_YES_NO };
struct HeadlessMessageBox {
    HeadlessBoxKind kind;
    std::string caption, text;
};
const std::vector<HeadlessMessageBox>& headless_message_boxes();

struct HeadlessWindowRecord {
    bool open;
    std::string title;
    int32_t width, height;
    bool fullscreen, always_on_top;
    bool cursor_hidden;
};
const HeadlessWindowRecord& headless_window();
// How many times the palette was loaded since the last reset.
int32_t headless_palette_load_count();
// The pretend screen saver (on after a reset) and how often it was switched since.
void headless_set_screensaver(bool active);
int32_t headless_screensaver_changes();
