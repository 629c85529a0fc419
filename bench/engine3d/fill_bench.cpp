// The textured and flat fillers at 1920 x 1080 over fixed sets of a few thousand triangles
// of mixed sizes, beside the plain reference. Reports pixels per second: pixels covered by
// the triangles' spans, whether or not the depth test let them through.
//
// Two sets:
//   meshes     patches of adjacent triangles (cells of 12, 48 and 160 pixels, jittered),
//              overlapping at tilted depths: what a scene's objects hand the fillers.
//   scattered  60% small (edges up to 24 pixels), 30% medium (160), 10% large (700),
//              each at a random place and depth: no two neighbours share cache lines.
// Textures are mapped at 0.5 to 2 texels per pixel in a random direction, as a modeller
// would map them.
//
// BM_fill: the textured and flat fillers at the level chosen at start, the references and
// the edge walk alone. BM_fill_level: every filler mode under every instruction-set level
// this processor runs (level 0 SSE2, 1 AVX2, 2 AVX-512), on the same sets. BM_fill_floor:
// what memory allows a filler, in pixels per second: every pixel of the target once, in
// order, its depth read and written and its colour written.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine3d/cpu_level.h"
#include "engine3d/fill_edge.h"
#include "engine3d/fill_reference.h"
#include "engine3d/fill_span.h"
#include "engine3d/raster.h"
#include "engine3d/raster_driver.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"

namespace {

constexpr int32_t WIDTH = 1920, HEIGHT = 1080;

struct Workload {
    std::vector<FillVertex> vertices;  // three per triangle
    std::vector<uint32_t> colours;
    std::vector<uint32_t> texture, texture2;
    std::vector<uint8_t> table;
    Material material{};
    int64_t covered = 0;  // span pixels of one pass
    int triangles() const { return int(vertices.size() / 3); }
};

struct CountKernel {
    static constexpr int N = 1;
    int64_t* total;
    void load(const FillVertex& v, float* out) const { out[0] = v.z; }
    void span(uint32_t*, float*, int32_t n, const float*, const float*) const { *total += n; }
};

struct Mapping {
    float u0, v0, du, dv;
    void apply(FillVertex& f) const {
        f.u = u0 + du * f.x - dv * f.y;
        f.v = v0 + dv * f.x + du * f.y;
    }
};

Mapping random_mapping(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float density = 0.5f + 1.5f * unit(rng), angle = unit(rng) * 6.2832f;
    return {unit(rng) * 256, unit(rng) * 256, density * std::cos(angle), density * std::sin(angle)};
}

void add_meshes(Workload& w, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Patch {
        float cell;
        int columns, rows, count;
    };
    for (const Patch& p : {Patch{12, 16, 12, 6}, Patch{48, 12, 8, 5}, Patch{160, 8, 5, 2}}) {
        for (int n = 0; n < p.count; ++n) {
            const float width = p.cell * p.columns, height = p.cell * p.rows;
            const float left = unit(rng) * (WIDTH - width), top = unit(rng) * (HEIGHT - height);
            const float z0 = 0.1f + unit(rng), zx = (unit(rng) - 0.5f) * 0.4f / width,
                        zy = (unit(rng) - 0.5f) * 0.4f / height;
            const Mapping map = random_mapping(rng);
            std::vector<FillVertex> grid;
            for (int j = 0; j <= p.rows; ++j)
                for (int i = 0; i <= p.columns; ++i) {
                    FillVertex f{};
                    const bool inner = i > 0 && j > 0 && i < p.columns && j < p.rows;
                    f.x = left + i * p.cell + (inner ? (unit(rng) - 0.5f) * p.cell * 0.5f : 0);
                    f.y = top + j * p.cell + (inner ? (unit(rng) - 0.5f) * p.cell * 0.5f : 0);
                    f.z = z0 + zx * (f.x - left) + zy * (f.y - top);
                    map.apply(f);
                    grid.push_back(f);
                }
            const uint32_t colour = rng() & 0xFFFFFF;
            for (int j = 0; j < p.rows; ++j)
                for (int i = 0; i < p.columns; ++i) {
                    const FillVertex& a = grid[j * (p.columns + 1) + i];
                    const FillVertex& b = grid[j * (p.columns + 1) + i + 1];
                    const FillVertex& c = grid[(j + 1) * (p.columns + 1) + i];
                    const FillVertex& d = grid[(j + 1) * (p.columns + 1) + i + 1];
                    w.vertices.insert(w.vertices.end(), {a, b, d, a, d, c});
                    w.colours.insert(w.colours.end(), {colour, colour});
                }
        }
    }
}

void add_scattered(Workload& w, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 3000; ++i) {
        const int kind = i % 10;
        const float size = kind < 6 ? 24.0f : kind < 9 ? 160.0f : 700.0f;
        const float cx = unit(rng) * WIDTH, cy = unit(rng) * HEIGHT;
        const float z = 0.05f + unit(rng);
        const Mapping map = random_mapping(rng);
        for (int k = 0; k < 3; ++k) {
            FillVertex f{};
            f.x = std::clamp(cx + (unit(rng) - 0.5f) * size, 0.0f, float(WIDTH));
            f.y = std::clamp(cy + (unit(rng) - 0.5f) * size, 0.0f, float(HEIGHT));
            f.z = z * (0.8f + 0.4f * unit(rng));
            map.apply(f);
            w.vertices.push_back(f);
        }
        w.colours.push_back(rng() & 0xFFFFFF);
    }
}

Workload& workload(bool meshes) {
    static Workload sets[2];
    Workload& w = sets[meshes];
    if (!w.vertices.empty()) return w;
    render_width = WIDTH;
    render_height = HEIGHT;
    std::mt19937 rng(1099);
    if (meshes)
        add_meshes(w, rng);
    else
        add_scattered(w, rng);
    w.texture.resize(TEXTURE_PIXELS);
    for (auto& p : w.texture) p = rng() & 0xFFFFFF;
    w.material.texture = w.texture.data();
    // What the other modes read, drawn after the sets so that these stay as they were.
    std::mt19937 more(1100);
    w.texture2.resize(TEXTURE_PIXELS);
    for (auto& p : w.texture2) p = more() & 0xFFFFFF;
    w.material.texture2 = w.texture2.data();
    w.table.resize(256 * 256);
    for (auto& e : w.table) e = uint8_t(more());
    for (FillVertex& f : w.vertices) {
        f.map2_u = f.v * 1.5f + 7;
        f.map2_v = f.u * 0.75f - 3;
        f.shade = float(more() % 256);
        f.red = float(more() % 256);
        f.green = float(more() % 256);
        f.blue = float(more() % 256);
    }
    std::vector<uint32_t> pixels(size_t(WIDTH) * HEIGHT);
    std::vector<float> depth(pixels.size());
    for (int i = 0; i < w.triangles(); ++i) {
        FillVertex a = w.vertices[3 * i], b = w.vertices[3 * i + 1], c = w.vertices[3 * i + 2];
        fill_walk(&a, &b, &c, CountKernel{&w.covered}, pixels.data(), depth.data());
    }
    return w;
}

struct Target {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(WIDTH) * HEIGHT);
    std::vector<float> depth = std::vector<float>(size_t(WIDTH) * HEIGHT);
};

enum Variant { FAST_TEXTURE, FAST_FLAT, REFERENCE_TEXTURE, REFERENCE_FLAT, WALK_ONLY };

void draw_all(Variant variant, Workload& w, Target& t) {
    render_width = WIDTH;
    render_height = HEIGHT;
    for (int i = 0; i < w.triangles(); ++i) {
        FillVertex a = w.vertices[3 * i], b = w.vertices[3 * i + 1], c = w.vertices[3 * i + 2];
        switch (variant) {
            case FAST_TEXTURE:
                fill_texture(&a, &b, &c, 0, nullptr, &w.material, t.pixels.data(), t.depth.data());
                break;
            case FAST_FLAT:
                fill_flat(&a, &b, &c, w.colours[i], nullptr, nullptr, t.pixels.data(), t.depth.data());
                break;
            case REFERENCE_TEXTURE:
                fill_reference(MODE_TEXTURE, &a, &b, &c, 0, nullptr, &w.material, t.pixels.data(), t.depth.data());
                break;
            case REFERENCE_FLAT:
                fill_reference(MODE_FLAT, &a, &b, &c, w.colours[i], nullptr, nullptr, t.pixels.data(), t.depth.data());
                break;
            case WALK_ONLY: {
                int64_t spans = 0;
                fill_walk(&a, &b, &c, CountKernel{&spans}, t.pixels.data(), t.depth.data());
                benchmark::DoNotOptimize(spans);
                break;
            }
        }
    }
}

bool same_output(const Target& t, const Target& ref) {
    return t.pixels == ref.pixels && std::memcmp(t.depth.data(), ref.depth.data(), t.depth.size() * 4) == 0;
}

// Times passes of draw over the same target, its depth cleared before each (not timed), so
// every pass draws every pixel again.
template <class Draw>
void time_passes(benchmark::State& state, Target& t, Draw draw) {
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(t.depth.begin(), t.depth.end(), 0.0f);
        state.ResumeTiming();
        draw();
        benchmark::ClobberMemory();
    }
}

void BM_fill(benchmark::State& state) {
    const Variant variant = Variant(state.range(0));
    Workload& w = workload(state.range(1) == 1);
    Target t;
    // The fast fillers must match the reference bit for bit on this set.
    if (variant == FAST_TEXTURE || variant == FAST_FLAT) {
        Target ref;
        draw_all(variant, w, t);
        draw_all(variant == FAST_TEXTURE ? REFERENCE_TEXTURE : REFERENCE_FLAT, w, ref);
        if (!same_output(t, ref)) {
            state.SkipWithError("output differs from the reference");
            return;
        }
    }
    time_passes(state, t, [&] { draw_all(variant, w, t); });
    state.counters["triangles"] = w.triangles();
    state.counters["Mpixels/pass"] = double(w.covered) / 1e6;
    state.counters["pixels/s"] = benchmark::Counter(double(w.covered), benchmark::Counter::kIsIterationInvariantRate);
}

void fill_arguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"filler", "meshes"});
    for (int meshes : {1, 0})
        for (int variant : {FAST_TEXTURE, FAST_FLAT, REFERENCE_TEXTURE, REFERENCE_FLAT, WALK_ONLY}) b->Args({variant, meshes});
}

TriangleFiller filler_of(int32_t mode) {
    switch (mode) {
        case MODE_TEXTURE: return fill_texture;
        case MODE_FLAT: case MODE_VARIANT_FLAT: return fill_flat;
        case MODE_TEXTURE_TABLE: return fill_texture_table;
        case MODE_TEXTURE_SHADE: return fill_texture_shade;
        case MODE_TEXTURE2: return fill_texture2;
        case MODE_TEXTURE_ADD: return fill_texture_add;
        case MODE_DEPTH: return fill_depth;
        case MODE_COLOUR: return fill_colour;
        default: return fill_texture_colour;
    }
}

void draw_mode(int32_t mode, bool reference, Workload& w, Target& t) {
    render_width = WIDTH;
    render_height = HEIGHT;
    const TriangleFiller fill = filler_of(mode);
    for (int i = 0; i < w.triangles(); ++i) {
        FillVertex a = w.vertices[3 * i], b = w.vertices[3 * i + 1], c = w.vertices[3 * i + 2];
        const uint32_t colour = mode == MODE_TEXTURE_TABLE ? w.colours[i] & 0xFF : w.colours[i];
        if (reference)
            fill_reference(mode, &a, &b, &c, colour, w.table.data(), &w.material, t.pixels.data(), t.depth.data());
        else
            fill(&a, &b, &c, colour, w.table.data(), &w.material, t.pixels.data(), t.depth.data());
    }
}

void BM_fill_level(benchmark::State& state) {
    const int32_t mode = int32_t(state.range(0));
    Workload& w = workload(state.range(1) == 1);
    if (!fill_use_level(CpuLevel(state.range(2)))) {
        state.SkipWithError("this processor lacks the level");
        return;
    }
    Target t, ref;
    draw_mode(mode, false, w, t);
    draw_mode(mode, true, w, ref);
    if (!same_output(t, ref)) {
        fill_use_level(cpu_level_chosen());
        state.SkipWithError("output differs from the reference");
        return;
    }
    time_passes(state, t, [&] { draw_mode(mode, false, w, t); });
    fill_use_level(cpu_level_chosen());
    state.SetLabel(cpu_level_name(CpuLevel(state.range(2))));
    state.counters["pixels/s"] = benchmark::Counter(double(w.covered), benchmark::Counter::kIsIterationInvariantRate);
}

void level_arguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mode", "meshes", "level"});
    for (int meshes : {1, 0})
        for (int mode : {MODE_TEXTURE, MODE_FLAT, MODE_TEXTURE_TABLE, MODE_TEXTURE_SHADE, MODE_TEXTURE2,
                         MODE_TEXTURE_ADD, MODE_DEPTH, MODE_COLOUR, MODE_TEXTURE_COLOUR})
            for (int level = 0; level < CPU_LEVELS; ++level) b->Args({mode, meshes, level});
}

void BM_fill_floor(benchmark::State& state) {
    Target t;
    const __m128 z = _mm_set1_ps(1.0f);
    const __m128i colour = _mm_set1_epi32(0x123456);
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(t.depth.begin(), t.depth.end(), 0.0f);
        state.ResumeTiming();
        float* d = t.depth.data();
        uint32_t* p = t.pixels.data();
        for (size_t i = 0; i < t.depth.size(); i += 4) {
            _mm_storeu_ps(d + i, _mm_max_ps(z, _mm_loadu_ps(d + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), colour);
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] =
        benchmark::Counter(double(t.depth.size()), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// filler: 0 textured, 1 flat, 2 reference textured, 3 reference flat, 4 edge walk alone.
BENCHMARK(BM_fill)->Apply(fill_arguments)->Unit(benchmark::kMillisecond);
// mode: the MODE_* code (34, the flat variant, is the flat filler again); level: 0 SSE2,
// 1 AVX2, 2 AVX-512.
BENCHMARK(BM_fill_level)->Apply(level_arguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fill_floor)->Unit(benchmark::kMillisecond);
