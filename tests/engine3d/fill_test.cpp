// Triangle fillers: fill rule, depth rule, wrapping, the target guards, the modes that
// nothing in the demo selects, and bit-identity of every mode with the independent reference
// under every instruction-set level this processor runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine3d/cpu_level.h"
#include "engine3d/fill_reference.h"
#include "engine3d/fill_span.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "shell/raster_driver.h"

namespace {

FillVertex vertex(float x, float y, float z = 0.5f, float u = 0, float v = 0) {
    FillVertex f{};
    f.x = x;
    f.y = y;
    f.z = z;
    f.u = u;
    f.v = v;
    return f;
}

// A render target with guard words before and after it, to catch writes outside.
struct Target {
    static constexpr uint32_t GUARD = 4096;
    int32_t width, height;
    std::vector<uint32_t> pixel_store;
    std::vector<float> depth_store;
    Target(int32_t w, int32_t h)
        : width(w), height(h), pixel_store(size_t(w) * h + 2 * GUARD, 0xDEADBEEF),
          depth_store(size_t(w) * h + 2 * GUARD, 1e30f) {
        std::fill(pixels(), pixels() + size_t(w) * h, 0u);
        std::fill(depth(), depth() + size_t(w) * h, 0.0f);
        render_width = w;
        render_height = h;
    }
    uint32_t* pixels() { return pixel_store.data() + GUARD; }
    float* depth() { return depth_store.data() + GUARD; }
    uint32_t at(int x, int y) { return pixels()[y * width + x]; }
    int count(uint32_t colour) {
        return int(std::count(pixels(), pixels() + size_t(width) * height, colour));
    }
    bool guards_intact() {
        for (uint32_t i = 0; i < GUARD; ++i) {
            if (pixel_store[i] != 0xDEADBEEF || pixel_store[pixel_store.size() - 1 - i] != 0xDEADBEEF) return false;
            if (depth_store[i] != 1e30f || depth_store[depth_store.size() - 1 - i] != 1e30f) return false;
        }
        return true;
    }
};

// The levels this processor runs, each made current in turn; the chosen one again after.
template <class Body>
void for_each_level(Body body) {
    for (int32_t level = 0; level < CPU_LEVELS; ++level) {
        if (!fill_use_level(CpuLevel(level))) continue;
        SCOPED_TRACE(cpu_level_name(CpuLevel(level)));
        body();
    }
    fill_use_level(cpu_level_chosen());
}

void flat(Target& t, FillVertex a, FillVertex b, FillVertex c, uint32_t colour) {
    fill_flat(&a, &b, &c, colour, nullptr, nullptr, t.pixels(), t.depth());
}

TEST(Fill, QuadSplitInTwoCoversEachPixelCentreOnce) {
    // Quad from x 10..20 and y 5..15 as a flat-bottom and a flat-top triangle: the left
    // edge through pixel centre 10 draws column 10, the right edge through 20 leaves
    // column 20, rows 5..14; the shared diagonal gives each pixel to exactly one side.
    Target first(32, 24), second(32, 24);
    flat(first, vertex(10, 5), vertex(20, 5), vertex(10, 15), 1);
    flat(second, vertex(20, 5), vertex(20, 15), vertex(10, 15), 1);
    int both = 0, either = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool a = first.at(x, y) == 1, b = second.at(x, y) == 1;
            both += a && b;
            if (a || b) {
                ++either;
                EXPECT_TRUE(x >= 10 && x < 20 && y >= 5 && y < 15) << x << "," << y;
            }
        }
    EXPECT_EQ(both, 0);
    EXPECT_EQ(either, 100);
}

TEST(Fill, StrictlyGreaterDepthWins) {
    Target t(16, 16);
    flat(t, vertex(0, 0, 0.5f), vertex(16, 0, 0.5f), vertex(0, 16, 0.5f), 0x111111);
    flat(t, vertex(0, 0, 0.5f), vertex(16, 0, 0.5f), vertex(0, 16, 0.5f), 0x222222);
    EXPECT_EQ(t.at(2, 2), 0x111111u);  // equal 1/z: not drawn
    flat(t, vertex(0, 0, 0.25f), vertex(16, 0, 0.25f), vertex(0, 16, 0.25f), 0x333333);
    EXPECT_EQ(t.at(2, 2), 0x111111u);  // farther
    flat(t, vertex(0, 0, 0.75f), vertex(16, 0, 0.75f), vertex(0, 16, 0.75f), 0x444444);
    EXPECT_EQ(t.at(2, 2), 0x444444u);
    EXPECT_EQ(t.depth()[2 * 16 + 2], 0.75f);
}

TEST(Fill, TextureCoordinatesWrapModulo256) {
    std::vector<uint32_t> tex(TEXTURE_PIXELS);
    for (int i = 0; i < TEXTURE_PIXELS; ++i) tex[i] = uint32_t(i);
    Material m{};
    m.texture = tex.data();
    Target t(16, 16);
    // Constant coordinates: column 256.5 wraps to 0, row 3.5 stays 3.
    FillVertex a = vertex(0, 0, 0.5f, 256.5f, 3.5f), b = vertex(16, 0, 0.5f, 256.5f, 3.5f),
               c = vertex(0, 16, 0.5f, 256.5f, 3.5f);
    fill_texture(&a, &b, &c, 0, nullptr, &m, t.pixels(), t.depth());
    EXPECT_EQ(t.at(1, 1), 3u * 256u);
}

TEST(Fill, PerspectiveIsExactAtSpanStart) {
    // A strip receding in depth: at the first pixel of every row the texel comes from the
    // exact perspective division, not from linear interpolation of u.
    std::vector<uint32_t> tex(TEXTURE_PIXELS);
    for (int i = 0; i < TEXTURE_PIXELS; ++i) tex[i] = uint32_t(i & 255);
    Material m{};
    m.texture = tex.data();
    Target t(64, 8);
    FillVertex a = vertex(0, 0, 1.0f, 0, 0), b = vertex(64, 0, 0.1f, 200, 0), c = vertex(0, 8, 1.0f, 0, 0);
    FillVertex d = vertex(64, 8, 0.1f, 200, 0);
    fill_texture(&a, &b, &c, 0, nullptr, &m, t.pixels(), t.depth());
    fill_texture(&b, &d, &c, 0, nullptr, &m, t.pixels(), t.depth());
    // Pixel 32 of row 3 (start 0, exact every 16): screen fraction 32/64 of the way
    // gives u = (0.5 * 0.1 * 200) / (0.5 * 1 + 0.5 * 0.1).
    const float expected = (0.5f * 0.1f * 200) / (0.5f * 1.0f + 0.5f * 0.1f);
    EXPECT_NEAR(float(t.at(32, 3)), expected, 1.0f);
    EXPECT_LT(t.at(32, 3), 50u);  // far from the affine 100
}

TEST(Fill, NeverWritesOutsideTheTarget) {
    for_each_level([] {
        Target t(40, 30);
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const FillVertex cases[][3] = {
            {vertex(-5, -5), vertex(45, 2), vertex(10, 35)},          // beyond every edge
            {vertex(0, 0), vertex(40.7f, 0), vertex(40.7f, 30.6f)},   // rounding past right/bottom
            {vertex(-0.4f, 0), vertex(20, 10), vertex(-0.4f, 30)},    // rounding past the left
            {vertex(0, 0), vertex(20, 15), vertex(40, 30)},           // collinear
            {vertex(0, 0, inf), vertex(20, 15, inf), vertex(5, 30, inf)},  // projected z = 0
            {vertex(inf, 0), vertex(20, inf), vertex(5, 30)},
            {vertex(nan, 0), vertex(20, 5), vertex(5, nan)},
            {vertex(-1e30f, 0), vertex(1e30f, 1e-30f), vertex(5, 30)},
            {vertex(1e9f, -1e9f), vertex(-1e9f, 1e9f), vertex(1e9f, 1e9f)},
            {vertex(3, 1e-7f), vertex(39, 2e-7f), vertex(20, 29.9999f)},  // near-flat top
        };
        std::vector<uint32_t> tex(TEXTURE_PIXELS, 7);
        Material m{};
        m.texture = tex.data();
        for (const auto& tri : cases) {
            for (TriangleFiller fill : {fill_flat, fill_texture, fill_depth, fill_colour}) {
                FillVertex a = tri[0], b = tri[1], c = tri[2];
                fill(&a, &b, &c, 5, nullptr, &m, t.pixels(), t.depth());
            }
        }
        EXPECT_TRUE(t.guards_intact());
        // The rounding sliver past the right edge must not wrap into column 0 of the next row.
        Target r(40, 30);
        flat(r, vertex(30, 0), vertex(40.9f, 0), vertex(40.9f, 30), 9);
        for (int y = 1; y < 30; ++y) EXPECT_EQ(r.at(0, y), 0u) << y;
        EXPECT_EQ(r.at(39, 5), 9u);
    });
}

// Attributes that every mode reads, spread past the ranges the pixel rules clamp or wrap.
FillVertex attributed(std::mt19937& rng, float x, float y) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    FillVertex f = vertex(x, y, 0.01f + unit(rng), unit(rng) * 600 - 100, unit(rng) * 600 - 100);
    f.map2_u = unit(rng) * 600 - 100;
    f.map2_v = unit(rng) * 600 - 100;
    f.shade = unit(rng) * 360 - 50;
    f.red = unit(rng) * 360 - 50;
    f.green = unit(rng) * 360 - 50;
    f.blue = unit(rng) * 360 - 50;
    return f;
}

// Triangles of one kind, three vertices each, inside (or reaching past) a w x h target.
std::vector<FillVertex> triangles_of_kind(const std::string& kind, float w, float h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto at = [&](float x, float y) { return attributed(rng, x, y); };
    std::vector<FillVertex> v;
    for (int i = 0; i < 40; ++i) {
        const float x = unit(rng) * w, y = unit(rng) * h, size = 8 + unit(rng) * 80;
        if (kind == "flat top") {
            v.insert(v.end(), {at(x, y), at(x + size, y), at(x + unit(rng) * size, y + size)});
        } else if (kind == "flat bottom") {
            v.insert(v.end(), {at(x, y), at(x - size, y + size), at(x + size * unit(rng), y + size)});
        } else if (kind == "sub-pixel") {
            v.insert(v.end(), {at(x, y), at(x + unit(rng), y + unit(rng) * 0.5f), at(x + unit(rng) * 0.5f, y + unit(rng))});
        } else if (kind == "on pixel centres") {
            // Corners on or one 16.16 step beside pixel centres; a vertical left or right edge.
            auto snap = [&](float f) { return std::round(f) + float(int(rng() % 3) - 1) / 65536.0f; };
            const float x0 = snap(x), x1 = snap(x + size), y0 = snap(y), y1 = snap(y + size);
            if (i % 2) v.insert(v.end(), {at(x0, y0), at(x1, snap(y + size / 2)), at(x0, y1)});
            else v.insert(v.end(), {at(x1, y0), at(x1, y1), at(x0, snap(y + size / 2))});
        } else if (kind == "wider than 1024") {
            const float left = unit(rng) * (w - 1100);
            v.insert(v.end(), {at(left, y * 0.5f), at(left + 1030 + unit(rng) * (w - left - 1030), y * 0.5f + 3),
                               at(left + unit(rng) * 40, y + 10)});
        } else if (kind == "left of and above") {
            v.insert(v.end(), {at(-size * 20 * unit(rng), -size * unit(rng)), at(x, -5 * unit(rng)), at(x * 0.5f, y)});
        } else if (kind == "past right and bottom") {
            v.insert(v.end(), {at(x, y), at(w + size, y + 1), at(x + 2, h + size * unit(rng))});
        } else {  // mixed: any shape anywhere, some covering the whole target
            const float s = i % 7 == 0 ? w : size;
            for (int k = 0; k < 3; ++k) v.push_back(at(x + (unit(rng) - 0.5f) * s, y + (unit(rng) - 0.5f) * s));
        }
    }
    return v;
}

// Every filler against the independent reference, bit for bit in pixels and depth, on each
// kind of triangle; triangles of a kind overlap, so the depth test decides too.
TEST(Fill, EveryModeMatchesTheReference) {
    for_each_level([] {
        constexpr int32_t W = 1400, H = 72;  // wide enough for spans beyond 1024 pixels
        std::mt19937 rng(5);
        std::vector<uint32_t> tex(TEXTURE_PIXELS), tex2(TEXTURE_PIXELS);
        for (auto& p : tex) p = rng() & 0xFFFFFF;
        for (auto& p : tex2) p = rng() & 0xFFFFFF;
        std::vector<uint8_t> table(256 * 256);
        for (auto& e : table) e = uint8_t(rng());
        Material m{};
        m.texture = tex.data();
        m.texture2 = tex2.data();
        const std::pair<int32_t, TriangleFiller> fillers[] = {
            {MODE_TEXTURE, fill_texture},          {MODE_FLAT, fill_flat},
            {MODE_TEXTURE_TABLE, fill_texture_table}, {MODE_TEXTURE_SHADE, fill_texture_shade},
            {MODE_TEXTURE2, fill_texture2},        {MODE_TEXTURE_ADD, fill_texture_add},
            {MODE_VARIANT_FLAT, fill_flat},        {MODE_DEPTH, fill_depth},
            {MODE_COLOUR, fill_colour},            {MODE_TEXTURE_COLOUR, fill_texture_colour},
        };
        const char* kinds[] = {"flat top",          "flat bottom",           "sub-pixel", "on pixel centres",
                               "wider than 1024",   "left of and above",     "past right and bottom", "mixed"};
        uint32_t seed = 1;
        for (const char* kind : kinds) {
            const auto tris = triangles_of_kind(kind, W, H, seed++);
            for (const auto& [mode, fill] : fillers) {
                Target fast(W, H), ref(W, H);
                for (size_t i = 0; i < tris.size(); i += 3) {
                    FillVertex a = tris[i], b = tris[i + 1], c = tris[i + 2];
                    const uint32_t colour = i % 5 == 0 ? 300 + uint32_t(i) : uint32_t(i * 2654435761u) & 0xFFFFFF;
                    fill(&a, &b, &c, colour, table.data(), &m, fast.pixels(), fast.depth());
                    fill_reference(mode, &tris[i], &tris[i + 1], &tris[i + 2], colour, table.data(), &m, ref.pixels(),
                                   ref.depth());
                }
                const size_t bytes = size_t(W) * H * 4;
                EXPECT_EQ(0, std::memcmp(fast.pixels(), ref.pixels(), bytes)) << kind << ", mode " << mode;
                EXPECT_EQ(0, std::memcmp(fast.depth(), ref.depth(), bytes)) << kind << ", mode " << mode;
                EXPECT_LT(std::count(fast.depth(), fast.depth() + size_t(W) * H, 0.0f), W * H) << kind << " drew nothing";
                EXPECT_TRUE(fast.guards_intact()) << kind << ", mode " << mode;
            }
        }
    });
}

TEST(Fill, DepthStepsMatchOneAddPerPixel) {
    for_each_level([] {
        // Dyadic depths and pixel-grid corners make per-pixel steps that are whole, half
        // (ties) and odd fractions of an ulp, and spans that cross 0.5, 1.0 and 2.0; the flat
        // and the textured spans step depth each their own way.
        std::vector<uint32_t> tex(TEXTURE_PIXELS, 3);
        Material m{};
        m.texture = tex.data();
        for (int32_t mode : {MODE_FLAT, MODE_TEXTURE}) {
            Target fast(256, 64), ref(256, 64);
            std::mt19937 rng(7);
            for (int i = 0; i < 400; ++i) {
                FillVertex v[3];
                for (FillVertex& f : v) {
                    f = vertex(float(rng() % 33) * 8, float(rng() % 9) * 8);
                    const float base = i % 3 == 0 ? 1.0f : i % 3 == 1 ? 2.0f : 0.5f;
                    f.z = base + float(int(rng() % 64) - 32) * (base / 8388608.0f) * float(1 << (rng() % 20));
                }
                FillVertex a = v[0], b = v[1], c = v[2];
                std::fill(fast.depth(), fast.depth() + 256 * 64, 0.0f);
                std::fill(ref.depth(), ref.depth() + 256 * 64, 0.0f);
                (mode == MODE_FLAT ? fill_flat : fill_texture)(&a, &b, &c, 1, nullptr, &m, fast.pixels(), fast.depth());
                fill_reference(mode, &v[0], &v[1], &v[2], 1, nullptr, &m, ref.pixels(), ref.depth());
                ASSERT_EQ(0, std::memcmp(fast.depth(), ref.depth(), 256 * 64 * 4))
                    << "mode " << mode << ", triangle " << i;
            }
        }
    });
}

// Modes the demo never selects: constant attributes give one known pixel value.
TEST(Fill, ModesWithoutDemoUse) {
    std::vector<uint32_t> tex(TEXTURE_PIXELS, 0x102030), tex2(TEXTURE_PIXELS, 0xF0F001);
    std::vector<uint8_t> table(256 * 256);
    for (int level = 0; level < 256; ++level)
        for (int value = 0; value < 256; ++value) table[level * 256 + value] = uint8_t(level / 2 + value / 16);
    Material m{};
    m.texture = tex.data();
    Material m2 = m;
    m2.texture2 = tex2.data();
    auto v = [](float x, float y) {
        FillVertex f = vertex(x, y, 0.5f, 4.5f, 4.5f);
        f.map2_u = f.map2_v = 9.5f;
        f.shade = 100.5f;
        f.red = 10.5f;
        f.green = 20.5f;
        f.blue = 30.5f;
        return f;
    };
    struct Case {
        const char* name;
        TriangleFiller fill;
        Material* material;
        const uint8_t* table;
        uint32_t colour;
        uint32_t expected;  // pixel at (2, 2)
        bool depth_written;
        float red = 10.5f, green = 20.5f, blue = 30.5f;
    };
    const Case cases[] = {
        {"flat 34", fill_flat, &m, nullptr, 0x445566, 0x445566, true},
        {"table 3", fill_texture_table, &m, table.data(), 0x123456,  // level clamps to 255
         uint32_t(127 + 0x10 / 16) << 16 | uint32_t(127 + 0x20 / 16) << 8 | (127 + 0x30 / 16), true},
        {"table 3 without table", fill_texture_table, &m, nullptr, 9, 0x102030, true},
        {"shade 5", fill_texture_shade, &m, table.data(), 0,
         uint32_t(50 + 1) << 16 | uint32_t(50 + 2) << 8 | (50 + 3), true},
        {"texture2 8", fill_texture2, &m2, nullptr, 0, 0xF0F001, true},
        {"add 9", fill_texture_add, &m2, nullptr, 0, 0xFFFF31, true},
        {"add 9 without texture2", fill_texture_add, &m, nullptr, 0, 0x102030, true},
        {"depth 35", fill_depth, &m, nullptr, 0, 0, true},
        {"colour 36", fill_colour, &m, nullptr, 0, 30u << 16 | 20u << 8 | 10u, true},
        // Channels beyond 0..255 clamp instead of spilling into their neighbours.
        {"colour 36 out of range", fill_colour, &m, nullptr, 0, 0u << 16 | 255u << 8 | 255u, true, 300, 1000, -20},
        {"colour table 37 out of range", fill_texture_colour, &m, table.data(), 0,
         uint32_t(127 + 1) << 16 | uint32_t(0 + 2) << 8 | (127 + 3), true, 1000, -7, 256},
        {"colour table 37", fill_texture_colour, &m, table.data(), 0,
         uint32_t(5 + 1) << 16 | uint32_t(10 + 2) << 8 | (15 + 3), true},
        {"nothing", fill_nothing, &m, nullptr, 0x445566, 0, false},
        {"texture 1 without texture", fill_texture, nullptr, nullptr, 0, 0, false},
    };
    for (const Case& c : cases) {
        Target t(8, 8);
        FillVertex a = v(0, 0), b = v(8, 0), d = v(0, 8);
        for (FillVertex* p : {&a, &b, &d}) p->red = c.red, p->green = c.green, p->blue = c.blue;
        c.fill(&a, &b, &d, c.colour, c.table, c.material, t.pixels(), t.depth());
        EXPECT_EQ(t.at(2, 2), c.expected) << c.name;
        EXPECT_EQ(t.depth()[2 * 8 + 2], c.depth_written ? 0.5f : 0.0f) << c.name;
    }
}

// VIRR_CPU: each name the processor runs is taken; anything else ends the run saying why.
TEST(CpuLevel, ChoiceAndRefusal) {
    EXPECT_TRUE(cpu_level_supported(CPU_SSE2));
    EXPECT_TRUE(cpu_level_supported(cpu_level_choose(nullptr)));
    for (int32_t level = CPU_LEVELS - 1; level > cpu_level_choose(nullptr); --level)
        EXPECT_FALSE(cpu_level_supported(CpuLevel(level))) << "the best level was not chosen";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int32_t level = 0; level < CPU_LEVELS; ++level) {
        const char* name = cpu_level_name(CpuLevel(level));
        if (cpu_level_supported(CpuLevel(level)))
            EXPECT_EQ(cpu_level_choose(name), level);
        else
            EXPECT_EXIT(cpu_level_choose(name), testing::ExitedWithCode(2), "does not run");
    }
    EXPECT_EXIT(cpu_level_choose("avx3"), testing::ExitedWithCode(2), "VIRR_CPU=avx3: unknown level");
}

}  // namespace
