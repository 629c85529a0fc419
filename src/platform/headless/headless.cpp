// The headless platform layer: everything in memory, nothing shown, time and input scripted.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/mode_list.h"

namespace {

// Every piece of pretend machine state sits in this one struct, so headless_reset can return all
// of it to its defaults with a single assignment; the headless_ setters write its fields and the
// plat_ functions read and update the same fields.
struct HeadlessState {
    std::vector<PlatMode> modes;
    bool modes_set = false;  // a test's own list, kept when the desktop changes
    std::vector<PlatSize> monitor_sizes;  // besides the desktop's own
    int32_t desktop_width = 1920, desktop_height = 1080, desktop_bpp = 32;
    // Only surfaces created after this is set get the padding, because plat_surface_create reads
    // it when it sizes the rows.
    int32_t row_padding = 0;

    bool no_display = false;
    bool fail_video_init = false, fail_window_open = false, fail_surface_create = false;
    // Counts down in plat_surface_lock: while it is above zero, each lock reports PLAT_LOCK_LOST.
    int32_t lost_locks = 0;
    bool yes_no_answer = true;

    HeadlessSink sink = nullptr;
    void* sink_user = nullptr;

    std::vector<uint8_t> surface;
    int32_t surface_width = 0, surface_height = 0, surface_pitch = 0, surface_bpp = 0;
    bool surface_exists = false, locked = false;
    // 256 entries of three 6-bit values; headless_surface hands it out only with an 8-bit surface.
    uint8_t palette[768] = {};
    int32_t palette_loads = 0;
    int32_t presents = 0;
    uint32_t clock_presents = 0;  // presents since the clock was set

    // plat_clock_ms adds clock_start, the part stepped per present and clock_advanced; the
    // denominator starts at 1, so the division never meets zero.
    uint32_t clock_start = 0, clock_advanced = 0;
    uint32_t step_numerator = 0, step_denominator = 1;

    std::deque<int> console_keys;
    std::deque<PlatEvent> window_events;

    // Start, combo -1 so the dialog's default selection is kept, full screen, not on top.
    PlatDialogResult dialog_answer = {PLAT_DIALOG_START, -1, true, false};
    HeadlessDialogRecord dialog = {};
    std::vector<HeadlessMessageBox> boxes;
    HeadlessWindowRecord window = {};
    bool screensaver = true;
    int32_t screensaver_changes = 0;
};

// state_ready stays false until the first headless_reset, which also loads the desktop palette.
HeadlessState state;
bool state_ready = false;

// A desktop colour table to save and restore: a grey ramp, so a restore is visible.
void palette_desktop(uint8_t* rgb6) {
    // n >> 2 maps 0..255 onto 0..63: entry 255 gets 63 in all three channels, entries 4 to 7 get
    // 1.
    for (int n = 0; n < 256; n++) rgb6[3 * n] = rgb6[3 * n + 1] = rgb6[3 * n + 2] = uint8_t(n >> 2);
}

// Every function reaches the state through here, so the first call of any of them resets it, and
// the grey palette is in place without an explicit reset.
HeadlessState& st() {
    if (!state_ready) headless_reset();
    return state;
}

// 8 gives 1, 24 gives 3, 32 gives 4; any other depth, 15 and 16 included, gives 2.
int32_t bytes_per_pixel(int32_t bpp) { return bpp == 8 ? 1 : bpp == 24 ? 3 : bpp == 32 ? 4 : 2; }

}  // namespace

void headless_reset() {
    // The fresh struct drops the queues, records, surface bytes and sink together; its palette is
    // zero-initialised, so it is filled again after.
    state = HeadlessState{};
    palette_desktop(state.palette);
    state_ready = true;
}

void headless_set_modes(const std::vector<PlatMode>& modes) {
    st().modes = modes;
    // From now on plat_list_modes copies this list as it is and no longer builds one from the
    // desktop; only headless_reset clears the flag.
    st().modes_set = true;
}
void headless_set_desktop(int32_t width, int32_t height, int32_t bpp) {
    HeadlessState& s = st();
    s.desktop_width = width;
    s.desktop_height = height;
    s.desktop_bpp = bpp;
}
void headless_set_monitor_sizes(const std::vector<PlatSize>& sizes) { st().monitor_sizes = sizes; }
// A negative count is clamped to 0.
void headless_set_row_padding(int32_t bytes) { st().row_padding = bytes < 0 ? 0 : bytes; }

void headless_fail_video_init(bool fail) { st().fail_video_init = fail; }
void headless_set_no_display(bool none) { st().no_display = none; }
void headless_lose_surface_locks(int32_t count) { st().lost_locks = count; }
void headless_fail_window_open(bool fail) { st().fail_window_open = fail; }
void headless_fail_surface_create(bool fail) { st().fail_surface_create = fail; }
void headless_set_yes_no_answer(bool yes) { st().yes_no_answer = yes; }

void headless_set_present_sink(HeadlessSink sink, void* user) {
    st().sink = sink;
    st().sink_user = user;
}

HeadlessFrame headless_surface() {
    HeadlessState& s = st();
    // With no surface, every size is 0 and both pointers are null.
    if (!s.surface_exists) return {0, 0, 0, 0, nullptr, nullptr};
    // The pixel pointer lasts only until the surface is created again or released, since both
    // reassign or clear the vector.
    return {s.surface_width, s.surface_height, s.surface_pitch, s.surface_bpp, s.surface.data(),
            s.surface_bpp == 8 ? s.palette : nullptr};
}
int32_t headless_present_count() { return st().presents; }

void headless_clock_set(uint32_t start_ms) {
    st().clock_start = start_ms;
    st().clock_advanced = 0;
    // Zeroing clock_presents as well restarts the stepped part: after clock_set(5000) the clock
    // reads 5000 until the next present.
    st().clock_presents = 0;
}
void headless_clock_step_per_present(uint32_t numerator_ms, uint32_t denominator) {
    st().step_numerator = numerator_ms;
    // A zero denominator is taken as 1, so plat_clock_ms never divides by zero.
    st().step_denominator = denominator ? denominator : 1;
}
void headless_clock_advance(uint32_t ms) { st().clock_advanced += ms; }

void headless_push_console_key(int ch) { st().console_keys.push_back(ch); }
void headless_push_window_char(uint16_t ch) { st().window_events.push_back({PLAT_EVENT_CHAR, ch}); }
void headless_push_window_close() { st().window_events.push_back({PLAT_EVENT_CLOSE, 0}); }

void headless_set_dialog_answer(PlatDialogOutcome outcome, int32_t combo_index, bool fullscreen,
                                bool always_on_top) {
    st().dialog_answer = {outcome, combo_index, fullscreen, always_on_top};
}
const HeadlessDialogRecord& headless_dialog_record() { return st().dialog; }
const std::vector<HeadlessMessageBox>& headless_message_boxes() { return st().boxes; }
const HeadlessWindowRecord& headless_window() { return st().window; }
int32_t headless_palette_load_count() { return st().palette_loads; }

// ---- the platform interface ----

PlatVideoStart plat_video_init() {
    // A missing display wins over an injected init failure.
    if (st().no_display) return PLAT_VIDEO_NO_DISPLAY;
    return st().fail_video_init ? PLAT_VIDEO_FAILED : PLAT_VIDEO_READY;
}

int32_t plat_list_modes(PlatMode* modes, int32_t capacity) {
    HeadlessState& s = st();
    // Without a test list, the desktop size joins the monitor sizes and the shared builder thins
    // the result to capacity.
    if (!s.modes_set) {
        // As the SDL layer builds it from what the monitor reports.
        std::vector<PlatSize> sizes = s.monitor_sizes;
        sizes.push_back({s.desktop_width, s.desktop_height});
        const std::vector<PlatMode> list =
            plat_mode_list_build(sizes, {s.desktop_width, s.desktop_height}, capacity);
        // The builder cuts its result to capacity, so the copy fits the caller's array.
        std::copy(list.begin(), list.end(), modes);
        return int32_t(list.size());
    }
    int32_t n = 0;
    for (const PlatMode& m : s.modes) {
        // A test list longer than capacity loses its end, unlike the built list, which is thinned.
        if (n == capacity) break;
        modes[n++] = m;
    }
    return n;
}

// five_five_five picks the 5-5-5 masks at 16 bits; an unknown depth gives bits 0, which the
// callers turn into false.
static PlatPixelFormat format_of(int32_t bits, bool five_five_five) {
    switch (bits) {
    case 8: return {8, 0, 0, 0};
    case 16:
        return five_five_five ? PlatPixelFormat{16, 0x7C00, 0x03E0, 0x001F}
                              : PlatPixelFormat{16, 0xF800, 0x07E0, 0x001F};
    case 24: return {24, 0xFF0000, 0x00FF00, 0x0000FF};
    case 32: return {32, 0xFF0000, 0x00FF00, 0x0000FF};
    default: return {0, 0, 0, 0};
    }
}

bool plat_desktop_format(PlatPixelFormat* format) {
    int32_t bpp = st().desktop_bpp;
    *format = format_of(bpp == 15 ? 16 : bpp, bpp == 15);
    return format->bits != 0;
}

bool plat_mode_format(int32_t bits, PlatPixelFormat* format) {
    *format = format_of(bits, st().desktop_bpp == 15);
    return format->bits != 0;
}

bool plat_desktop_area(int32_t* width, int32_t* height) {
    *width = st().desktop_width;
    *height = st().desktop_height;
    return *width > 0 && *height > 0;
}

bool plat_window_open(const char* title, int32_t width, int32_t height, bool fullscreen,
                      bool always_on_top) {
    HeadlessState& s = st();
    if (s.fail_window_open) return false;
    // The cursor is recorded as hidden exactly when the window is full screen; a null title is
    // stored as an empty string.
    s.window = {true, title ? title : "", width, height, fullscreen, always_on_top, fullscreen};
    return true;
}

bool plat_surface_create(int32_t width, int32_t height, int32_t bpp) {
    HeadlessState& s = st();
    // An injected failure or a size that is not positive leaves any earlier surface as it was.
    if (s.fail_surface_create || width <= 0 || height <= 0) return false;
    s.surface_width = width;
    s.surface_height = height;
    s.surface_bpp = bpp;
    // For example, width 320 at 16 bits with 3 bytes of padding gives a pitch of 643 and a buffer
    // of 643 * height bytes.
    s.surface_pitch = width * bytes_per_pixel(bpp) + s.row_padding;
    s.surface.assign(size_t(s.surface_pitch) * size_t(height), 0);
    // Only each row's tail past its pixels gets HEADLESS_PADDING_BYTE, so writes beyond a row show
    // up; the pixel bytes start at zero.
    for (int32_t y = 0; y < height; y++)
        std::memset(&s.surface[size_t(y) * s.surface_pitch + width * bytes_per_pixel(bpp)],
                    HEADLESS_PADDING_BYTE, size_t(s.row_padding));
    s.surface_exists = true;
    return true;
}

bool plat_surface_exists() { return st().surface_exists; }

PlatLockResult plat_surface_lock(PlatLock* lock) {
    HeadlessState& s = st();
    if (!s.surface_exists) return PLAT_LOCK_FAILED;
    // Each injected loss uses up one count and returns without filling *lock; the first lock after
    // the last loss succeeds.
    if (s.lost_locks > 0) {
        s.lost_locks--;
        return PLAT_LOCK_LOST;
    }
    *lock = {s.surface.data(), s.surface_pitch, s.surface_width, s.surface_height};
    s.locked = true;
    return PLAT_LOCK_OK;
}

// The bytes are never really lost, so a restore succeeds whenever a surface exists.
bool plat_surface_restore() { return st().surface_exists; }

bool plat_surface_unlock() {
    // Succeeds whether or not a lock was taken.
    st().locked = false;
    return true;
}

void plat_surface_show() {
    HeadlessState& s = st();
    // Both counters move before the sink runs, so a sink that reads plat_clock_ms sees this
    // present's time.
    s.presents++;
    s.clock_presents++;
    // Presents with no surface are counted but never reach the sink.
    if (s.sink && s.surface_exists) s.sink(headless_surface(), s.sink_user);
}

void plat_palette_set(const uint8_t* rgb6) {
    // Reads exactly 768 bytes from rgb6.
    std::memcpy(st().palette, rgb6, 768);
    st().palette_loads++;
}
void plat_palette_get(uint8_t* rgb6) { std::memcpy(rgb6, st().palette, 768); }

void plat_display_release() {
    HeadlessState& s = st();
    // The palette, the window's title and sizes, and the records stay; only the surface and the
    // window's open and cursor flags change, with the same result whether or not anything existed.
    s.surface.clear();
    s.surface_exists = false;
    s.surface_width = s.surface_height = s.surface_pitch = s.surface_bpp = 0;
    s.window.open = false;
    s.window.cursor_hidden = false;
}

bool plat_poll_event(PlatEvent* event) {
    HeadlessState& s = st();
    // Events come out in the order they were pushed, one per call.
    if (s.window_events.empty()) return false;
    *event = s.window_events.front();
    s.window_events.pop_front();
    return true;
}

void plat_message_box_error(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    // The caption and text are printed and then copied into the record, so both must be non-null.
    st().boxes.push_back({HEADLESS_BOX_ERROR, caption, text});
}

bool plat_message_box_yes_no(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    st().boxes.push_back({HEADLESS_BOX_YES_NO, caption, text});
    // Every box answers with the scripted value until it is changed.
    return st().yes_no_answer;
}

bool plat_screensaver_active() { return st().screensaver; }
// Only this call counts a change; headless_set_screensaver sets the state without counting.
void plat_screensaver_set(bool active) {
    st().screensaver = active;
    st().screensaver_changes++;
}
void headless_set_screensaver(bool active) { st().screensaver = active; }
int32_t headless_screensaver_changes() { return st().screensaver_changes; }

PlatDialogResult plat_setup_dialog(const char* caption, const char* const* mode_labels,
                                   int32_t mode_count, int32_t default_index) {
    HeadlessState& s = st();
    s.dialog.shown = true;
    s.dialog.caption = caption;
    // The labels are copied, so the caller's mode_count strings need to live only for this call.
    s.dialog.mode_labels.assign(mode_labels, mode_labels + mode_count);
    s.dialog.default_index = default_index;
    PlatDialogResult result = s.dialog_answer;
    // An answer of -1 takes default_index, which may itself be -1.
    if (result.combo_index < 0) result.combo_index = default_index;
    return result;
}

uint32_t plat_clock_ms() {
    HeadlessState& s = st();
    // The 64-bit product cannot overflow: with (1000, 30), 3 presents give 3000 / 30 = 100 ms and
    // 1 present gives 33 ms, truncated.
    uint64_t stepped = uint64_t(s.clock_presents) * s.step_numerator / s.step_denominator;
    return s.clock_start + uint32_t(stepped) + s.clock_advanced;
}

// Always a whole number of milliseconds times 1000.
uint64_t plat_clock_us() { return uint64_t(plat_clock_ms()) * 1000; }

bool plat_kbhit() { return !st().console_keys.empty(); }

int plat_getch() {
    HeadlessState& s = st();
    // An empty queue gives 0 at once instead of waiting.
    if (s.console_keys.empty()) return 0;
    int ch = s.console_keys.front();
    s.console_keys.pop_front();
    return ch;
}

// The same queue that headless_push_console_key fills.
void plat_console_key_push(int ch) { st().console_keys.push_back(ch); }
