// The SDL2 display: one window and a surface in the mode's own pixel format, shown through
// the window's own surface (shared-memory images on X11): no GL, no texture. A frame of the
// window's size in the window's format is written straight into the window surface; any
// other goes through the mode surface and is scaled (frame_scale) into the window. The
// update itself runs on the present thread, overlapping the next frame's drawing.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>

#include "platform/mode_list.h"
#include "platform/platform.h"
#include "platform/sdl/frame_scale.h"
#include "platform/sdl/present_thread.h"
#include "platform/setup_art.h"

namespace {

SDL_Window* window = nullptr;
SDL_Surface* surface = nullptr;      // the mode's own format, what the driver writes
bool update_on_thread = false;       // the window surface is updated on the present thread
SDL_Surface* staging = nullptr;      // 32-bit copy of a surface of another depth, for scaling
SDL_Surface* scaled = nullptr;       // the scaled frame, for a window surface of another format
SDL_Palette* palette = nullptr;      // the display's colour table
FrameScale frame_scale;
uint8_t palette_rgb6[768];
bool palette_ready = false;
bool cursor_hidden = false;

// Where the frame goes in the window surface, as the last lock saw it. direct: the driver
// wrote into the window surface itself, at `frame`.
struct Placement {
    SDL_Surface* target;
    SDL_Rect frame;
    bool direct;
};
Placement placement = {};

uint32_t sdl_format_of(int32_t bpp) {
    switch (bpp) {
    case 8: return SDL_PIXELFORMAT_INDEX8;
    case 15: return SDL_PIXELFORMAT_RGB555;
    case 16: return SDL_PIXELFORMAT_RGB565;
    case 24: return SDL_PIXELFORMAT_BGR24;  // bytes B, G, R in memory
    case 32: return SDL_PIXELFORMAT_RGB888;  // 0x00RRGGBB words, top byte ignored
    default: return SDL_PIXELFORMAT_UNKNOWN;
    }
}

// Before any 8-bit display, the colour table holds a grey ramp.
void palette_prepare() {
    if (palette_ready) return;
    for (int n = 0; n < 256; n++)
        palette_rgb6[3 * n] = palette_rgb6[3 * n + 1] = palette_rgb6[3 * n + 2] = uint8_t(n >> 2);
    palette_ready = true;
}

void palette_apply() {
    if (!palette) return;
    SDL_Color colours[256];
    for (int n = 0; n < 256; n++)
        colours[n] = {plat_palette_8bit(palette_rgb6[3 * n]), plat_palette_8bit(palette_rgb6[3 * n + 1]),
                      plat_palette_8bit(palette_rgb6[3 * n + 2]), 255};
    SDL_SetPaletteColors(palette, colours, 0, 256);
}

void surface_free(SDL_Surface*& s) {
    if (s) SDL_FreeSurface(s);
    s = nullptr;
}

// A 32-bit surface of this size, kept from call to call; null when it cannot be made.
SDL_Surface* surface_sized(SDL_Surface*& s, int32_t width, int32_t height) {
    if (s && (s->w != width || s->h != height)) surface_free(s);
    if (!s) s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    return s;
}

// The window surface and where the frame sits in it; target null when there is none.
Placement placement_now() {
    Placement p = {SDL_GetWindowSurface(window), {0, 0, 0, 0}, false};
    if (!p.target || !surface) return {nullptr, {0, 0, 0, 0}, false};
    frame_scale_fit(surface->w, surface->h, p.target->w, p.target->h, &p.frame.w, &p.frame.h);
    p.frame.x = (p.target->w - p.frame.w) / 2;
    p.frame.y = (p.target->h - p.frame.h) / 2;
    p.direct = p.frame.w == surface->w && p.frame.h == surface->h &&
               p.target->format->format == surface->format->format;
    return p;
}

// Whether a window manager runs on the window's X display (one that says so on the root
// window, as every current one does). Other systems always have one.
bool window_manager_present(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    bool present = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                      XA_WINDOW, &type, &format, &count, &left, &data) == Success &&
                   type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return present;
}

// Black around the frame: cheap next to the frame, and nothing stale survives a resize.
void borders_clear(SDL_Surface* target, const SDL_Rect& f) {
    const SDL_Rect bars[4] = {{0, 0, target->w, f.y},
                              {0, f.y + f.h, target->w, target->h - f.y - f.h},
                              {0, f.y, f.x, f.h},
                              {f.x + f.w, f.y, target->w - f.x - f.w, f.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(target, &bar, 0);
}

// The mode surface scaled into the frame's place in the window surface.
void frame_scale_into(const Placement& p) {
    SDL_Surface* source = surface;
    if (source->format->format != SDL_PIXELFORMAT_RGB888) {
        source = surface_sized(staging, surface->w, surface->h);
        if (!source || SDL_BlitSurface(surface, nullptr, source, nullptr) != 0) return;
    }
    SDL_Surface* out = p.target;
    SDL_Rect at = p.frame;
    if (out->format->format != SDL_PIXELFORMAT_RGB888) {
        out = surface_sized(scaled, p.frame.w, p.frame.h);
        if (!out) return;
        at = {0, 0, p.frame.w, p.frame.h};
    }
    if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0) return;
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + at.y * out->pitch) + at.x;
    frame_scale_run(frame_scale, static_cast<const uint32_t*>(source->pixels), source->w, source->h,
                    source->pitch / 4, dst, at.w, at.h, out->pitch / 4);
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    if (out != p.target) {
        SDL_Rect frame = p.frame;
        SDL_BlitSurface(out, nullptr, p.target, &frame);
    }
}

}  // namespace

PlatVideoStart plat_video_init() {
    // Leave the screen saver as it is until the shell decides (SDL would switch it off).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Where the window surface is a texture (no native one, as on Wayland), wait for the
    // display's refresh.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    // Without a session's display only the console's own (kmsdrm) is a real one; probing the
    // others would only print their complaints.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool session = SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
    if (!asked && !session) SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (!asked && !session) return PLAT_VIDEO_NO_DISPLAY;
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return PLAT_VIDEO_FAILED;
    }
    // SDL falls back to drawing off screen when no display answers: the show would run
    // unseen at full speed. Only a driver asked for by name may be one of those.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool unseen =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (unseen && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return PLAT_VIDEO_NO_DISPLAY;
    }
    // X11 has a native window surface in shared memory: SDL would otherwise put a GL texture
    // in between, which without a GPU costs more than the whole frame's drawing.
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only a native surface may be updated from the present thread: a texture's update is a
    // renderer call, which SDL allows on the main thread alone. The environment can still
    // ask for the texture on X11, so the hint is read back.
    const char* acceleration = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    update_on_thread = x11 && acceleration && std::strcmp(acceleration, "0") == 0;
    // The window takes one event per poll and the show uses no pointer: a moving mouse
    // would queue an event per step in front of Escape (a desktop queue keeps only one).
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_EventState(SDL_FINGERMOTION, SDL_IGNORE);
    return PLAT_VIDEO_READY;
}

int32_t plat_list_modes(PlatMode* modes, int32_t capacity) {
    std::vector<PlatSize> desktop;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0) desktop.push_back({mode.w, mode.h});
    }
    SDL_DisplayMode current;
    PlatSize now = {0, 0};
    if (SDL_GetDesktopDisplayMode(0, &current) == 0) {
        now = {current.w, current.h};
        desktop.push_back(now);
    }
    std::vector<PlatMode> list = plat_mode_list_build(desktop, now, capacity);
    std::copy(list.begin(), list.end(), modes);
    return int32_t(list.size());
}

static void format_from_sdl(uint32_t sdl_format, PlatPixelFormat* format) {
    int bits = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    SDL_PixelFormatEnumToMasks(sdl_format, &bits, &r, &g, &b, &a);
    if (SDL_ISPIXELFORMAT_INDEXED(sdl_format)) bits = 8;
    if (bits == 15) bits = 16;  // 5-5-5 sits in 16-bit words
    if (bits == 24 && SDL_BYTESPERPIXEL(sdl_format) == 4) bits = 32;
    *format = {bits, r, g, b};
}

bool plat_desktop_format(PlatPixelFormat* format) {
    SDL_DisplayMode current;
    if (SDL_GetDesktopDisplayMode(0, &current) != 0) return false;
    format_from_sdl(current.format, format);
    return format->bits == 8 || format->bits == 16 || format->bits == 24 || format->bits == 32;
}

bool plat_mode_format(int32_t bits, PlatPixelFormat* format) {
    uint32_t sdl_format = sdl_format_of(bits);
    if (sdl_format == SDL_PIXELFORMAT_UNKNOWN) return false;
    format_from_sdl(sdl_format, format);
    return true;
}

bool plat_desktop_area(int32_t* width, int32_t* height) {
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) return false;
    *width = area.w;
    *height = area.h;
    return true;
}

bool plat_window_open(const char* title, int32_t width, int32_t height, bool fullscreen,
                      bool always_on_top) {
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (fullscreen) {
        // Borderless and as large as the desktop, so the window covers the screen even where
        // no window manager honours the full-screen request (asked for below).
        flags = SDL_WINDOW_BORDERLESS;
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(0, &bounds) == 0) {
            x = bounds.x;
            y = bounds.y;
            width = bounds.w;
            height = bounds.h;
        }
    }
    if (always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    window = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!window) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    if (window_icon.pixels) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(window_icon.pixels), window_icon.width, window_icon.height, 32,
            window_icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (icon) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    // Only a window manager grants full screen; without one (a bare X server: kiosks, tests)
    // SDL would wait 100 ms for an answer that never comes.
    if (fullscreen && window_manager_present(window))
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    if (!shown) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    if (fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
        cursor_hidden = true;
    }
    SDL_FillRect(shown, nullptr, 0);
    SDL_UpdateWindowSurface(window);
    return true;
}

bool plat_surface_create(int32_t width, int32_t height, int32_t bpp) {
    uint32_t format = sdl_format_of(bpp);
    if (!window || format == SDL_PIXELFORMAT_UNKNOWN || width <= 0 || height <= 0) return false;
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(format), format);
    if (!surface) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    if (bpp == 8) {
        palette_prepare();
        palette = surface->format->palette;
        palette_apply();
    }
    return true;
}

bool plat_surface_exists() { return surface != nullptr; }

PlatLockResult plat_surface_lock(PlatLock* lock) {
    if (!surface) return PLAT_LOCK_FAILED;
    // The last frame must have left the window surface before this one is written; the
    // window's events are fetched here, while no update runs.
    present_thread_wait();
    SDL_PumpEvents();
    // Asked again every frame: a resized window gets a new window surface.
    placement = placement_now();
    if (placement.direct) {
        SDL_Surface* t = placement.target;
        if (SDL_MUSTLOCK(t) && SDL_LockSurface(t) != 0) return PLAT_LOCK_FAILED;
        uint8_t* at = static_cast<uint8_t*>(t->pixels) + placement.frame.y * t->pitch +
                      placement.frame.x * t->format->BytesPerPixel;
        *lock = {at, t->pitch, surface->w, surface->h};
        return PLAT_LOCK_OK;
    }
    if (SDL_LockSurface(surface) != 0) return PLAT_LOCK_FAILED;
    *lock = {static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h};
    return PLAT_LOCK_OK;
}

// Memory surfaces are never lost.
bool plat_surface_restore() { return surface != nullptr; }

bool plat_surface_unlock() {
    if (placement.direct) {
        if (SDL_MUSTLOCK(placement.target)) SDL_UnlockSurface(placement.target);
    } else if (surface) {
        SDL_UnlockSurface(surface);
    }
    return true;
}

void plat_surface_show() {
    if (!surface || !window) return;
    // A frame written into the window surface goes as it is; when the window was resized
    // since the lock, SDL refuses the update and the frame is dropped (the old surface stays
    // allocated until the next lock asks for the new one). A frame in the mode surface is
    // scaled into whatever the window surface is now.
    Placement p = placement;
    if (!p.direct) {
        p = placement_now();
        p.direct = false;
    }
    if (!p.target) return;
    borders_clear(p.target, p.frame);
    if (!p.direct) frame_scale_into(p);
    if (update_on_thread)
        present_thread_show(window);
    else
        SDL_UpdateWindowSurface(window);
}

void plat_palette_set(const uint8_t* rgb6) {
    palette_prepare();
    if (std::memcmp(palette_rgb6, rgb6, sizeof palette_rgb6) == 0) return;
    std::memcpy(palette_rgb6, rgb6, sizeof palette_rgb6);
    palette_apply();
}

void plat_palette_get(uint8_t* rgb6) {
    palette_prepare();
    std::memcpy(rgb6, palette_rgb6, sizeof palette_rgb6);
}

void plat_display_release() {
    present_thread_stop();
    surface_free(scaled);
    surface_free(staging);
    surface_free(surface);
    if (window) SDL_DestroyWindow(window);  // frees the window surface too
    window = nullptr;
    palette = nullptr;
    placement = {};
    frame_scale = FrameScale{};
    if (cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
    cursor_hidden = false;
}

bool plat_poll_event(PlatEvent* event) {
    SDL_Event e;
    // During an update only what was already fetched: fetching talks to the display too.
    if (present_thread_busy()) {
        if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return false;
    } else if (!SDL_PollEvent(&e)) {
        return false;
    }
    *event = {PLAT_EVENT_OTHER, 0};
    switch (e.type) {
    case SDL_QUIT: event->kind = PLAT_EVENT_CLOSE; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) event->kind = PLAT_EVENT_CLOSE;
        break;
    case SDL_TEXTINPUT: {
        // One character per event: the first of the typed text, decoded from UTF-8.
        const unsigned char* t = reinterpret_cast<const unsigned char*>(e.text.text);
        uint32_t ch = t[0];
        if (ch >= 0xC0 && ch < 0xE0 && t[1]) ch = (ch & 0x1F) << 6 | (t[1] & 0x3F);
        else if (ch >= 0xE0 && ch < 0xF0 && t[1] && t[2])
            ch = (ch & 0x0F) << 12 | (t[1] & 0x3F) << 6 | (t[2] & 0x3F);
        if (ch) *event = {PLAT_EVENT_CHAR, uint16_t(ch)};
        break;
    }
    case SDL_KEYDOWN:
        // Keys that type a control character, which text input does not report.
        switch (e.key.keysym.sym) {
        case SDLK_ESCAPE: *event = {PLAT_EVENT_CHAR, 27}; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: *event = {PLAT_EVENT_CHAR, 13}; break;
        case SDLK_BACKSPACE: *event = {PLAT_EVENT_CHAR, 8}; break;
        case SDLK_TAB: *event = {PLAT_EVENT_CHAR, 9}; break;
        default: break;
        }
        break;
    default: break;
    }
    return true;
}

bool plat_screensaver_active() { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }

void plat_screensaver_set(bool active) {
    present_thread_wait();
    if (active)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

uint32_t plat_clock_ms() { return uint32_t(SDL_GetTicks64()); }

uint64_t plat_clock_us() {
    static const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t ticks = SDL_GetPerformanceCounter();
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}
