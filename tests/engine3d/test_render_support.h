// Shared by the renderer tests: fixture scenes made with the .3ds writer, a render target
// wired into the driver, and a frame hash for golden values.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/lib/write3ds.h"
#include "engine3d/load3ds.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "resources/image.h"
#include "resources/memory.h"
#include "shell/raster_driver.h"

namespace render_test {

inline Scene* scene_from(const Scene3dsDesc& desc) {
    const std::vector<uint8_t> bytes = write3ds(desc);
    Scene* scene = new Scene{};
    const Load3dsRefusal refusal = scene_read_3ds(bytes.data(), bytes.size(), scene);
    if (refusal.status != Load3dsStatus::ok) throw std::runtime_error(refusal.text);
    return scene;
}

// A square of side 2 * half in the file's x-z plane at file depth y (it faces a camera
// on the -y axis), split into two faces.
inline Mesh3dsDesc square(const std::string& name, float half, float y, const std::string& material = "") {
    Mesh3dsDesc m;
    m.name = name;
    m.vertices = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
    m.faces = {{0, 1, 2}, {0, 2, 3}};
    m.mapping = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (!material.empty()) m.groups = {{material, {0, 1}}};
    return m;
}

inline Camera3dsDesc camera_at(float distance) {
    Camera3dsDesc c;
    c.name = "cam";
    c.position = {0, -distance, 0};
    c.target = {0, 0, 0};
    return c;
}

// A render target that the driver's depth buffer matches, with the driver reset to its
// starting mode.
struct Frame {
    int32_t width, height;
    std::vector<uint32_t> pixels;
    std::vector<float> depth;
    Image image;
    Frame(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * h), depth(size_t(w) * h) {
        screen_width = w;
        screen_height = h;
        render_width = w;
        render_height = h;
        render_center_x = w / 2;
        render_center_y = h / 2;
        current_driver = &raster32_driver;
        raster32_driver.depth_buffer = depth.data();
        raster32_driver.frame_buffer = pixels.data();
        raster32_driver.mode = 1;
        raster32_driver.draw_triangle = fill_texture;
        image = image_wrap(uint32_t(w), uint32_t(h), pixels.data());
    }
    void clear() {
        std::fill(pixels.begin(), pixels.end(), 0u);
        std::fill(depth.begin(), depth.end(), 0.0f);
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    uint64_t hash() const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t p : pixels)
            for (int i = 0; i < 4; ++i) h = (h ^ ((p >> (8 * i)) & 0xFF)) * 1099511628211ull;
        return h;
    }
};

// Turns the process-ending error paths into exceptions for the duration of a test.
struct ExitTrap {
    struct Exit {
        int status;
    };
    void (*saved)(int);
    ExitTrap() : saved(resources_exit_hook) {
        resources_exit_hook = [](int status) { throw Exit{status}; };
    }
    ~ExitTrap() { resources_exit_hook = saved; }
};

}  // namespace render_test
