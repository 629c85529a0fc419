// Shared by the renderer tests: fixture scenes made with the .3ds writer, drawn into the
// shared memory render target (whose hash the golden values use).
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
#include "support/exit_capture.h"
#include "support/render_target.h"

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

// The renderer tests draw into the shared memory target.
using Frame = RenderTarget;

}  // namespace render_test
