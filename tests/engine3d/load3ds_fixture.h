// Shared by the loader tests: read a .3ds image built by the writer into a fresh scene,
// small meshes and keys, a scratch folder for files on disk, and the virrtool runner.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/lib/pcx_write.h"
#include "content/lib/write3ds.h"
#include "engine3d/load3ds.h"
#include "engine3d/scene.h"
#include "support/scratch.h"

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

// Files on disk in a scratch folder of this test.
class Load3dsFile : public ::testing::Test {
protected:
    Scratch scratch{"virr_load3ds"};
    const std::filesystem::path& dir = scratch.dir;
    std::string write(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(write_file_bytes(path.c_str(), bytes));
        return path;
    }
};

#ifdef VIRRTOOL_PATH
// virrtool's standard output and error together, and its exit status.
inline std::string run_virrtool(const std::string& args, int& status) {
    std::string out;
    FILE* p = popen((std::string(VIRRTOOL_PATH) + " " + args + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    status = WEXITSTATUS(pclose(p));
    return out;
}
#endif
