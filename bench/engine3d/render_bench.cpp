// scene_render at 1920 x 1080 on a generated scene of 10,000 faces: a rippled grid of 50 x 50
// quads in each of two objects, seen by a camera that looks across it, so that part of it
// is culled, part clipped and the rest drawn.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "content/lib/write3ds.h"
#include "engine3d/load3ds.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "resources/image.h"
#include "shell/raster_driver.h"
#include "support/render_target.h"

namespace {

// At 1920 x 1080 each benchmark iteration renders one full-screen frame, and GRID is the number of
// quads along each side of a mesh.
constexpr int32_t WIDTH = 1920, HEIGHT = 1080;
constexpr int GRID = 50;

// The mesh is a lattice of (GRID + 1) squared points 0.4 apart, 51 x 51 = 2601 vertices spanning
// 20 units in x and y, cut into two faces per cell, so 5000 faces per mesh and 10,000 for the two.
Mesh3dsDesc grid(const char* name, float offset_x) {
    Mesh3dsDesc m;
    m.name = name;
    for (int j = 0; j <= GRID; ++j)
        for (int i = 0; i <= GRID; ++i) {
            const float x = offset_x + i * 0.4f, y = j * 0.4f;
            // The height ripple stays within plus or minus 0.6, so the grid is never flat and
            // faces meet the camera at varying angles.
            m.vertices.push_back({x, y, 0.6f * std::sin(x * 0.7f) * std::cos(y * 0.5f)});
            m.mapping.push_back({i / 8.0f, j / 8.0f});
        }
    FaceGroup3dsDesc group{"mat", {}};
    for (int j = 0; j < GRID; ++j)
        for (int i = 0; i < GRID; ++i) {
            // a is a cell's lower-index corner, b its x neighbour, c the next row and d the
            // diagonal; the largest index, 2600, fits the 16-bit face indices.
            const uint16_t a = uint16_t(j * (GRID + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + GRID + 1),
                           d = uint16_t(c + 1);
            // Each face's index is taken before it is pushed, so it equals that face's position,
            // and every face lands in the one group bound to "mat".
            group.faces.push_back(uint16_t(m.faces.size()));
            m.faces.push_back({a, b, d});
            group.faces.push_back(uint16_t(m.faces.size()));
            m.faces.push_back({a, d, c});
        }
    m.groups = {group};
    return m;
}

Scene* bench_scene() {
    static Scene* scene = [] {
        Scene3dsDesc d;
        d.materials = {{"mat", "", std::nullopt, false}};
        // The left mesh spans x from -20 to 0 and the right from 0 to 20, so the two meet at x = 0
        // beneath the camera.
        d.meshes = {grid("left", -20), grid("right", 0)};
        d.lights = {{"sun", {10, 10, 30}, {1, 1, 1}, false}};
        Camera3dsDesc camera;
        camera.name = "cam";
        camera.position = {0, -6, 6};
        camera.target = {0, 12, 0};
        d.cameras = {camera};
        // The scene is written out as .3ds bytes and read back, so it reaches scene_render through
        // the loader; the lambda runs once and the scene is kept for the whole process.
        const std::vector<uint8_t> bytes = write3ds(d);
        Scene* s = new Scene{};
        scene_read_3ds(bytes.data(), bytes.size(), s);
        return s;
    }();
    return scene;
}

void BM_scene_render(benchmark::State& state) {
    Scene* scene = bench_scene();
    static std::vector<uint32_t> texture(TEXTURE_PIXELS);
    // Bits of i >> 5 and i >> 13 pick one of two colours, a two-tone pattern: i = 32 gives 1 ^ 0 =
    // 1 and so 0xC08040.
    for (int i = 0; i < TEXTURE_PIXELS; ++i) texture[i] = ((i >> 5) ^ (i >> 13)) & 1 ? 0xC08040 : 0x4080C0;
    // Every material takes the benchmark's mode and the shared texture, so one argument sets the
    // shading of the whole scene.
    for (Material& m : scene->materials) {
        m.mode = int32_t(state.range(0));
        m.texture = texture.data();
    }
    RenderTarget target(WIDTH, HEIGHT);
    // The frame number never advances, so each iteration renders the same view.
    float frame = 0;
    for (auto _ : state) {
        // Only depth is cleared before each frame; colour is simply overwritten.
        target.clear_depth();
        scene_render(scene, scene->cameras, frame, &target.image);
        benchmark::ClobberMemory();
    }
    state.counters["faces"] = double(scene->total_faces);
    state.counters["drawn"] = double(scene->visible_count);
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_scene_render)->ArgName("mode")->Arg(MODE_TEXTURE)->Arg(MODE_FLAT)->Arg(MODE_WIRE)->Unit(benchmark::kMillisecond);
