// The 32-bit frame buffer driver: display size bookkeeping, the frame and depth buffers and
// presenting a frame in the display's pixel format.
#include "shell/raster_driver.h"

#include <cstddef>

#include "engine3d/raster.h"
#include "resources/frame_list.h"
#include "resources/blit.h"
#include "resources/memory.h"
#include "shell/display.h"

uint8_t screen_bpp = 0;
int32_t requested_width = 0, requested_height = 0;

static void raster32_init(int32_t width, int32_t height) {
    if (width == 0 && height == 0) {
        width = 320;
        height = 240;
    }
    requested_width = width;
    requested_height = height;
    display_open(requested_width, requested_height, 0, &screen_width, &screen_height, &screen_bpp);
    render_center_x = screen_width / 2;
    render_center_y = screen_height / 2;
    uint32_t bytes = uint32_t(screen_width) * uint32_t(screen_height) * 4;
    raster32_driver.frame_buffer = static_cast<uint32_t*>(mm_alloc(bytes));
    raster32_driver.depth_buffer = static_cast<float*>(mm_alloc(bytes));
    // The workers that draw the frame in strips come up with the display, once; from here
    // on a frame is recorded, then drawn by the present.
    pool_start(0);
    frame_list_open(uint32_t(screen_width));
}

// The kernels alone: an 8-bit display's colour table is loaded once per present, by
// the calling thread, not by each strip.
static FrameConvert conversion_for(uint8_t bpp) {
    switch (bpp) {
    case 8: return convert_kernel_8bpp;
    case 15: return convert_to_15bpp;
    case 16: return convert_to_16bpp;
    case 24: return convert_to_24bpp;
    case 32: return convert_to_32bpp;
    default: return nullptr;
    }
}

static uint32_t surface_pixel_bytes() { return (screen_bpp + 7u) / 8u; }

// Records the conversion of `rows` rows of `columns` pixels, `pitch` bytes apart in the
// surface and `screen_width` pixels apart in the frame.
static void convert_rows(uint8_t* dst, const uint32_t* src, FrameConvert convert, int32_t rows, int32_t columns,
                         int32_t pitch) {
    if (rows <= 0 || columns <= 0) return;
    const uint32_t surface_bytes = uint32_t(columns) * surface_pixel_bytes();
    FrameCommand c{};
    c.kind = FRAME_CONVERT;
    c.first_row = 0;
    c.end_row = rows;
    c.row_words = c.last_row_words = uint32_t(columns);
    c.convert = convert;
    c.access[0] = frame_access(uintptr_t(dst), uintptr_t(pitch), 0, 0, rows, surface_bytes, true);
    c.access[1] = frame_access(uintptr_t(src), uintptr_t(screen_width) * 4, 0, 0, rows, uint32_t(columns) * 4, false);
    c.access_count = 2;
    frame_submit(c);
}

static void raster32_present(const uint32_t* pixels) {
    const uint32_t* src = pixels ? pixels : raster32_driver.frame_buffer;
    int32_t pitch = 0, surface_width = 0, surface_height = 0;
    display_lock(screen_width, screen_height, &pitch, &surface_width, &surface_height);
    uint8_t* dst = display_surface_pointer();
    FrameConvert convert = conversion_for(screen_bpp);
    if (convert && dst && src) {
        if (screen_bpp == 8) palette_332_load();
        if (pitch == surface_width) {
            // Only an 8-bit surface without row padding: the frame's pixels one after
            // another, whatever the surface's own width.
            convert_rows(dst, src, convert, screen_height, screen_width,
                         screen_width * int32_t(surface_pixel_bytes()));
        } else {
            // Row by row into the surface's pitch; padding bytes are never written. A surface
            // larger than the frame would read past the source, so rows and columns stop at
            // the frame's size.
            convert_rows(dst, src, convert, surface_height < screen_height ? surface_height : screen_height,
                         surface_width < screen_width ? surface_width : screen_width, pitch);
        }
    }
    // The frame's layers and its conversion, strip by strip, before it is shown.
    frame_end();
    display_present();
}

// Clears a screen-sized buffer.
static void clear_words(void* buffer) {
    pixels_fill(static_cast<uint32_t*>(buffer), 0, uint32_t(screen_width) * uint32_t(screen_height) * 4);
}

static void raster32_clear_frame(uint32_t* pixels) { clear_words(pixels ? pixels : raster32_driver.frame_buffer); }

static void raster32_clear_depth(float* depth) { clear_words(depth ? depth : raster32_driver.depth_buffer); }

static void raster32_shutdown() {
    // What is recorded draws into these blocks: it runs before they go.
    frame_list_close();
    mm_free(raster32_driver.frame_buffer);
    mm_free(raster32_driver.depth_buffer);
    // Nothing may draw into the released blocks afterwards.
    raster32_driver.frame_buffer = nullptr;
    raster32_driver.depth_buffer = nullptr;
}

RasterDriver raster32_driver = {
    "32bits rasterizer driver",
    raster32_init,
    raster_load_material,
    raster32_present,
    fill_texture,
    raster32_clear_frame,
    raster32_clear_depth,
    raster32_shutdown,
    raster_set_mode,
    MODE_TEXTURE,
    nullptr,
    nullptr,
};

