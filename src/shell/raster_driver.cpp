// The 32-bit frame buffer driver: display size bookkeeping, the frame and depth buffers and
// presenting a frame in the display's pixel format.
#include "shell/raster_driver.h"

#include <cstddef>

#include "engine3d/raster.h"
#include "resources/bands.h"
#include "resources/frame_pass.h"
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
    // The workers that draw the frame in bands come up with the display, once.
    bands_start(0);
}

using Conversion = void (*)(uint8_t* dst, const uint32_t* src, int32_t count);

// The kernels alone: an 8-bit display's colour table is loaded once per present, by
// the calling thread, not by each band.
static Conversion conversion_for(uint8_t bpp) {
    switch (bpp) {
    case 8: return convert_kernel_8bpp;
    case 15: return convert_to_15bpp;
    case 16: return convert_to_16bpp;
    case 24: return convert_to_24bpp;
    case 32: return convert_to_32bpp;
    default: return nullptr;
    }
}

static void raster32_present(const uint32_t* pixels) {
    const uint32_t* src = pixels ? pixels : raster32_driver.frame_buffer;
    int32_t pitch = 0, surface_width = 0, surface_height = 0;
    display_lock(screen_width, screen_height, &pitch, &surface_width, &surface_height);
    uint8_t* dst = display_surface_pointer();
    Conversion convert = conversion_for(screen_bpp);
    if (convert && dst && src) {
        if (screen_bpp == 8) palette_332_load();
        if (pitch == surface_width) {
            // Only an 8-bit surface without row padding: one run, a part per thread.
            frame_words(uint32_t(screen_width) * uint32_t(screen_height),
                        [=](uint32_t first, uint32_t end) { convert(dst + first, src + first, int32_t(end - first)); });
        } else {
            // Row by row into the surface's pitch, a band of rows per thread; padding bytes are
            // never written. A surface larger than the frame would read past the source, so
            // rows and columns stop at the frame's size.
            const int32_t rows = surface_height < screen_height ? surface_height : screen_height;
            const int32_t columns = surface_width < screen_width ? surface_width : screen_width;
            frame_rows(rows, [=](int32_t first, int32_t end) {
                for (int32_t y = first; y < end; y++)
                    convert(dst + size_t(y) * size_t(pitch), src + size_t(y) * size_t(screen_width), columns);
            });
        }
    }
    // The frame's layers and its conversion, strip by strip, before it is shown.
    frame_pass_end();
    display_present();
}

// Clears screen-sized buffers, a band of words per thread.
static void clear_words(void* buffer) {
    uint32_t* words = static_cast<uint32_t*>(buffer);
    frame_words(uint32_t(screen_width) * uint32_t(screen_height), [=](uint32_t first, uint32_t end) {
        words_clear(words + first, (end - first) * 4);
    });
}

static void raster32_clear_frame(uint32_t* pixels) { clear_words(pixels ? pixels : raster32_driver.frame_buffer); }

static void raster32_clear_depth(float* depth) { clear_words(depth ? depth : raster32_driver.depth_buffer); }

static void raster32_shutdown() {
    // What an open pass keeps draws into these blocks: it runs before they go.
    frame_pass_end();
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

