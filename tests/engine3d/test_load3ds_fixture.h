// Shared by the loader tests: read a .3ds image built by the writer into a fresh scene.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/lib/write3ds.h"
#include "engine3d/load3ds.h"
#include "engine3d/scene.h"

struct Loaded3ds {
    std::unique_ptr<Scene> scene;
    Load3dsStatus status;
    std::string refusal;  // empty on success
};

inline Loaded3ds read3ds(const std::vector<uint8_t>& bytes) {
    Loaded3ds out{std::make_unique<Scene>(), Load3dsStatus::ok, {}};
    const Load3dsRefusal refusal = scene_read_3ds(bytes.data(), bytes.size(), out.scene.get());
    out.status = refusal.status;
    out.refusal = refusal.text;
    return out;
}

inline Loaded3ds read3ds(const Scene3dsDesc& desc) { return read3ds(write3ds(desc)); }

inline Key3dsDesc key3(uint32_t frame, float x, float y, float z) {
    Key3dsDesc k;
    k.frame = frame;
    k.value[0] = x;
    k.value[1] = y;
    k.value[2] = z;
    return k;
}

inline Key3dsDesc key1(uint32_t frame, float v) { return key3(frame, v, 0, 0); }

// A triangle with the file's vertices given (file space, z up).
inline Mesh3dsDesc triangle_mesh(const std::string& name, Vector3 a, Vector3 b, Vector3 c) {
    Mesh3dsDesc m;
    m.name = name;
    m.vertices = {a, b, c};
    m.faces = {{0, 1, 2}};
    return m;
}
