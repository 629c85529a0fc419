// The web display: the frame goes to a canvas (putImageData), then the show waits for the
// browser's next animation frame, so the main loop keeps its shape (asyncify unwinds it).
// Every mode is 32 bits: the canvas takes nothing else, and the shell converts into it.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "platform/mode_list.h"
#include "platform/web/web.h"
#include "platform/web/web_layer.h"

uint32_t web_presents = 0;
PlatMode web_autostart_mode = {0, 0, 0};

namespace {

std::vector<uint32_t> surface;  // 0x00RRGGBB, what the shell converts into
std::vector<uint32_t> canvas;   // the same frame as the canvas's R, G, B, A bytes
int32_t surface_width = 0, surface_height = 0;
bool surface_exists = false;
uint8_t palette[768];
WebPresentHook present_hook = nullptr;
void* present_hook_user = nullptr;
WebPresentTimes present_times = {0, 0, 0};
WebRowsRunner rows_runner = nullptr;

EM_JS(int32_t, web_screen_width, (), { return virrPage.screenSize()[0]; });
EM_JS(int32_t, web_screen_height, (), { return virrPage.screenSize()[1]; });
EM_JS(void, web_window_open, (const char* title, int32_t fullscreen), {
    virrPage.windowOpen(UTF8ToString(title), fullscreen != 0);
});
EM_JS(void, web_canvas_size, (int32_t width, int32_t height), { virrPage.canvasSize(width, height); });
EM_JS(void, web_canvas_put, (const uint32_t* rgba, int32_t width, int32_t height), {
    virrPage.canvasPut(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
});
EM_ASYNC_JS(void, web_next_animation_frame, (), { await virrPage.nextFrame(); });
EM_JS(void, web_window_release, (), { virrPage.windowRelease(); });
EM_JS(void, web_wake_lock, (int32_t on), { virrPage.wakeLock(on != 0); });

// 0x00RRGGBB words to the canvas's byte order R, G, B, A with A opaque, rows first to end.
void canvas_convert(void*, int32_t first, int32_t end) {
    const size_t from = size_t(first) * size_t(surface_width), to = size_t(end) * size_t(surface_width);
    uint32_t* dst = canvas.data();
    const uint32_t* src = surface.data();
    for (size_t i = from; i < to; i++) dst[i] = 0xFF000000u | web_swap_red_blue(src[i]);
}

}  // namespace

PlatVideoStart plat_video_init() { return PLAT_VIDEO_READY; }

int32_t plat_list_modes(PlatMode* modes, int32_t capacity) {
    const int32_t screen_w = web_screen_width(), screen_h = web_screen_height();
    std::vector<PlatSize> extra = {{screen_w, screen_h}};
    if (web_autostart_mode.width > 0) extra.push_back({web_autostart_mode.width, web_autostart_mode.height});
    int32_t n = 0;
    for (const PlatMode& m : plat_mode_list_build(extra)) {
        if (n == capacity) break;
        // What the screen can show, and the classic 320 x 240 in any case (the dialog's
        // default); an autostart size whatever it is.
        const bool fits = m.width <= screen_w && m.height <= screen_h;
        const bool wanted = m.width == web_autostart_mode.width && m.height == web_autostart_mode.height;
        if (m.bpp == 32 && (fits || wanted || (m.width == 320 && m.height == 240))) modes[n++] = m;
    }
    return n;
}

static bool format_32(int32_t bits, PlatPixelFormat* format) {
    *format = {32, 0xFF0000, 0x00FF00, 0x0000FF};
    return bits == 32;
}

bool plat_desktop_format(PlatPixelFormat* format) { return format_32(32, format); }
bool plat_mode_format(int32_t bits, PlatPixelFormat* format) { return format_32(bits, format); }
// The page has no desktop to fit a window into: the canvas takes the page's size.
bool plat_desktop_area(int32_t*, int32_t*) { return false; }

bool plat_window_open(const char* title, int32_t width, int32_t height, bool fullscreen, bool) {
    web_window_open(title ? title : "", fullscreen ? 1 : 0);
    return true;
}

bool plat_surface_create(int32_t width, int32_t height, int32_t bpp) {
    if (bpp != 32 || width <= 0 || height <= 0) return false;
    surface.assign(size_t(width) * size_t(height), 0);
    canvas.assign(surface.size(), 0xFF000000u);
    surface_width = width;
    surface_height = height;
    surface_exists = true;
    web_canvas_size(width, height);
    return true;
}

bool plat_surface_exists() { return surface_exists; }

PlatLockResult plat_surface_lock(PlatLock* lock) {
    if (!surface_exists) return PLAT_LOCK_FAILED;
    *lock = {reinterpret_cast<uint8_t*>(surface.data()), surface_width * 4, surface_width, surface_height};
    return PLAT_LOCK_OK;
}

// Memory surfaces are never lost.
bool plat_surface_restore() { return surface_exists; }
bool plat_surface_unlock() { return true; }

void plat_surface_show() {
    if (!surface_exists) return;
    if (present_hook)
        present_hook({surface_width, surface_height, surface_width * 4,
                      reinterpret_cast<const uint8_t*>(surface.data())},
                     present_hook_user);
    present_times.began_ms = emscripten_get_now();
    if (rows_runner)
        rows_runner(surface_height, canvas_convert, nullptr);
    else
        canvas_convert(nullptr, 0, surface_height);
    web_canvas_put(canvas.data(), surface_width, surface_height);
    present_times.canvas_ms = emscripten_get_now();
    web_presents++;
    web_next_animation_frame();
    present_times.returned_ms = emscripten_get_now();
}

WebPresentTimes web_present_times() { return present_times; }

void web_set_rows_runner(WebRowsRunner runner) { rows_runner = runner; }

void web_set_present_hook(WebPresentHook hook, void* user) {
    present_hook = hook;
    present_hook_user = user;
}

// The 8-bit colour table: kept for the shell's save and restore; no mode here uses it.
void plat_palette_set(const uint8_t* rgb6) { std::memcpy(palette, rgb6, sizeof palette); }
void plat_palette_get(uint8_t* rgb6) { std::memcpy(rgb6, palette, sizeof palette); }

void plat_display_release() {
    if (!surface_exists) return;
    surface.clear();
    canvas.clear();
    surface_exists = false;
    web_window_release();
}

// The page cannot switch a screen saver off; it holds a screen wake lock instead, which the
// browser drops by itself when the tab is hidden.
static bool wake_lock_held = false;
bool plat_screensaver_active() { return !wake_lock_held; }
void plat_screensaver_set(bool active) {
    wake_lock_held = !active;
    web_wake_lock(wake_lock_held ? 1 : 0);
}
