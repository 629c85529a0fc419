// Where the engine draws in tests, benches and fuzzers.
//
// RenderTarget: frame and depth buffers in memory, with the driver and the target size
// pointing at them and the driver in its starting mode. No display is opened.
// HeadlessScreen: the demo's own set-up on the headless platform: a display of one mode and
// raster32_driver's init, which allocates the buffers.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "platform/headless/headless.h"
#include "resources/image.h"
#include "shell/display.h"
#include "shell/raster_driver.h"
#include "shell/shell.h"
#include "resources/frame_hash.h"

struct RenderTarget {
    int32_t width, height;
    std::vector<uint32_t> pixels;
    std::vector<float> depth;
    Image image;
    RenderTarget(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * h), depth(size_t(w) * h) {
        screen_width = w;
        screen_height = h;
        render_width = w;
        render_height = h;
        render_center_x = w / 2;
        render_center_y = h / 2;
        current_driver = &raster32_driver;
        raster32_driver.depth_buffer = depth.data();
        raster32_driver.frame_buffer = pixels.data();
        raster32_driver.mode = MODE_TEXTURE;
        raster32_driver.draw_triangle = fill_texture;
        image = image_wrap(uint32_t(w), uint32_t(h), pixels.data());
    }
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    void clear() {
        std::fill(pixels.begin(), pixels.end(), 0u);
        clear_depth();
    }
    void clear_depth() { std::fill(depth.begin(), depth.end(), 0.0f); }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    uint64_t hash() const { return frame_hash(pixels.data(), width, height); }
};

struct HeadlessScreen {
    HeadlessScreen(int32_t w, int32_t h) {
        headless_reset();
        headless_set_modes({{w, h, 32}});
        display_create();
        selected_mode = 0;
        windowed_mode = 0;
        current_driver = &raster32_driver;
        current_driver->init(0, 0);
    }
    ~HeadlessScreen() {
        raster32_driver.shutdown();
        display_shutdown();
    }
    HeadlessScreen(const HeadlessScreen&) = delete;
    HeadlessScreen& operator=(const HeadlessScreen&) = delete;
};
