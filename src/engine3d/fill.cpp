// The triangle fillers: one span kernel per shading mode on the shared edge walker.
//
// Every filler draws into the pixels and depth it is given, addressed with render_width,
// and writes a pixel only where its 1/z is strictly greater than the stored one; the
// pixel and depth are then written together.
//
// Texture coordinates travel as u/z and v/z (times 65536) and are divided out exactly
// every 16 pixels; in between they step linearly in 16.16. Only bits 16..23 of a 16.16
// texel coordinate are used, so coordinates wrap modulo 256.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/fill_edge.h"
#include "engine3d/fill_pixel.h"
#include "engine3d/raster.h"

thread_local FillRows fill_rows = {0, INT32_MAX};

namespace {

constexpr int32_t SPAN_STEP = 16;  // pixels between two exact perspective divisions

inline uint32_t texel_index(uint32_t u, uint32_t v) { return ((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF); }

// Values of a perspective-correct coordinate pair: (u/z, v/z) in 16.16.
inline void load_uv(float u, float v, float z, float* out) {
    out[0] = u * z * 65536.0f;
    out[1] = v * z * 65536.0f;
}

// The 1/z of four consecutive pixels, exactly as one scalar add per pixel would give them
// (z1 = z0 + dz, z2 = z1 + dz, ...), without waiting on a chain of adds.
//
// While z stays inside one binade [2^k, 2^(k+1)), where floats are spaced one ulp apart,
// z + dz rounds to z plus dz rounded to whole ulps: the float's bit pattern advances by
// the same integer S at every pixel. That holds unless dz is exactly half-way between two
// multiples of the ulp (ties round to even and depend on z), or a step leaves the binade.
// Those cases take the scalar chain.
class DepthRamp {
public:
    DepthRamp(float z, float dz) : z_(z), dz_(dz) { enter_binade(); }

    // 1/z of the next four pixels; advances by four.
    __m128 next4() {
        const int64_t end = int64_t(bits_) + 4 * int64_t(step_);
        if (exact_ && end > binade_low_ && end < binade_high_) {
            const __m128 v = _mm_castsi128_ps(_mm_add_epi32(_mm_set1_epi32(bits_), steps_));
            bits_ = int32_t(end);
            z_ = bits_float(bits_);
            return v;
        }
        const float z1 = z_ + dz_, z2 = z1 + dz_, z3 = z2 + dz_;
        const __m128 v = _mm_setr_ps(z_, z1, z2, z3);
        z_ = z3 + dz_;
        enter_binade();
        return v;
    }
    float current() const { return z_; }

private:
    static float bits_float(int32_t b) {
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
    void enter_binade() {
        std::memcpy(&bits_, &z_, 4);
        exact_ = false;
        const int32_t exponent = (bits_ >> 23) & 0xFF;
        // Positive normal z and finite dz only; everything else stays on the scalar chain.
        if (bits_ <= 0 || exponent == 0 || exponent == 0xFF || !std::isfinite(dz_)) return;
        // dz in ulps of this binade: dz * 2^(150 - exponent), exact in double.
        const uint64_t scale_bits = uint64_t(1023 + 150 - exponent) << 52;
        double scale;
        std::memcpy(&scale, &scale_bits, 8);
        const double in_ulps = double(dz_) * scale;
        if (!(std::fabs(in_ulps) < double(1 << 22))) return;
        const int32_t whole = _mm_cvtsd_si32(_mm_set_sd(in_ulps));  // nearest
        if (std::fabs(in_ulps - double(whole)) == 0.5) return;     // a tie: rounding depends on z
        step_ = whole;
        binade_low_ = exponent << 23;
        binade_high_ = (exponent + 1) << 23;
        steps_ = _mm_setr_epi32(0, step_, 2 * step_, 3 * step_);
        exact_ = true;
    }

    float z_, dz_;
    int32_t bits_ = 0, step_ = 0, binade_low_ = 0, binade_high_ = 0;
    __m128i steps_ = _mm_setzero_si128();
    bool exact_ = false;
};

// Walks one span in blocks of 16 pixels. At the start of each block the exact texel
// coordinates 16 pixels on are formed, and the block steps linearly towards them.
// pixel(i, u, v) writes pixel i (after the depth test passed) from 16.16 coordinates.
template <class Pixel>
inline void span_perspective(uint32_t* p, float* d, int32_t n, const float* s, const float* dx,
                             const Pixel& pixel) {
    float z = s[0];
    float zc = z;
    float u_z = s[1], v_z = s[2];
    const float dzdx = dx[0];
    const float dz16 = dx[0] * SPAN_STEP, du16 = dx[1] * SPAN_STEP, dv16 = dx[2] * SPAN_STEP;
    float r = 1.0f / zc;
    uint32_t u = uint32_t(fill_nearest(u_z * r));
    uint32_t v = uint32_t(fill_nearest(v_z * r));
    for (int32_t i = 0; i < n;) {
        zc += dz16;
        u_z += du16;
        v_z += dv16;
        uint32_t uc = u, vc = v;
        r = 1.0f / zc;
        u = uint32_t(fill_nearest(u_z * r));
        v = uint32_t(fill_nearest(v_z * r));
        const uint32_t du = (u - uc) >> 4;
        const uint32_t dv = (v - vc) >> 4;
        const int32_t end = std::min(i + SPAN_STEP, n);
        for (; i < end; ++i) {
            if (z > d[i]) {
                p[i] = pixel(i, uc, vc);
                d[i] = z;
            }
            uc += du;
            vc += dv;
            z += dzdx;
        }
    }
}

// 1 and 8: a texture read through perspective-correct coordinates.
struct TextureKernel {
    static constexpr int N = 3;
    const uint32_t* tex;
    bool second;  // map2_u, map2_v instead of u, v
    void load(const FillVertex& v, float* out) const {
        out[0] = v.z;
        if (second)
            load_uv(v.map2_u, v.map2_v, v.z, out + 1);
        else
            load_uv(v.u, v.v, v.z, out + 1);
    }
    void span(uint32_t* p, float* d, int32_t n, const float* s, const float* dx) const {
        const uint32_t* t = tex;
        span_perspective(p, d, n, s, dx, [t](int32_t, uint32_t u, uint32_t v) { return t[texel_index(u, v)]; });
    }
};

// 2 and 34: flat colour. Four pixels a step: the depth test and both writes are masked
// blends.
struct FlatKernel {
    static constexpr int N = 1;
    uint32_t colour;
    void load(const FillVertex& v, float* out) const { out[0] = v.z; }
    void span(uint32_t* p, float* d, int32_t n, const float* s, const float* dx) const {
        const __m128i c4 = _mm_set1_epi32(int32_t(colour));
        DepthRamp ramp(s[0], dx[0]);
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128 zv = ramp.next4();
            const __m128 dv = _mm_loadu_ps(d + i);
            const __m128 pass = _mm_cmpgt_ps(zv, dv);  // z > depth[i]
            _mm_storeu_ps(d + i, _mm_or_ps(_mm_and_ps(pass, zv), _mm_andnot_ps(pass, dv)));
            const __m128i pi = _mm_castps_si128(pass);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                             _mm_or_si128(_mm_and_si128(pi, c4), _mm_andnot_si128(pi, old)));
        }
        float z = ramp.current();
        for (; i < n; ++i) {
            if (z > d[i]) {
                p[i] = colour;
                d[i] = z;
            }
            z += dx[0];
        }
    }
};

// 35: depth only.
struct DepthKernel {
    static constexpr int N = 1;
    void load(const FillVertex& v, float* out) const { out[0] = v.z; }
    void span(uint32_t*, float* d, int32_t n, const float* s, const float* dx) const {
        float z = s[0];
        for (int32_t i = 0; i < n; ++i) {
            if (z > d[i]) d[i] = z;
            z += dx[0];
        }
    }
};

// Per channel k: table[level * 256 + channel k of texel].
inline uint32_t table_lookup(const uint8_t* table, uint32_t texel, uint32_t level_b, uint32_t level_g,
                             uint32_t level_r) {
    return uint32_t(table[level_b * 256 + (texel & 0xFF)]) |
           uint32_t(table[level_g * 256 + ((texel >> 8) & 0xFF)]) << 8 |
           uint32_t(table[level_r * 256 + ((texel >> 16) & 0xFF)]) << 16;
}

// A 16.16 value stepping linearly across the span, as an integer level 0..255. Levels
// outside that range (vertex values beyond 0..255, or rounding at the ends of a span)
// are clamped, so a channel of mode 36 never spills into its neighbour and a table row
// of modes 5 and 37 is never read outside the table.
struct LinearLevel {
    int32_t start, step;
    LinearLevel(float s, float dx) : start(fill_nearest(s)), step(fill_nearest(dx)) {}
    uint32_t at(int32_t i) const {
        const int32_t level = fill_wrap_add(start, int32_t(uint32_t(step) * uint32_t(i))) >> 16;
        return uint32_t(std::clamp(level, 0, 255));
    }
};

// 3: texture through the colour table, one level from the face colour.
struct TextureTableKernel {
    static constexpr int N = 3;
    const uint32_t* tex;
    const uint8_t* table;
    uint32_t level;
    void load(const FillVertex& v, float* out) const {
        out[0] = v.z;
        load_uv(v.u, v.v, v.z, out + 1);
    }
    void span(uint32_t* p, float* d, int32_t n, const float* s, const float* dx) const {
        const uint32_t* t = tex;
        const uint8_t* tb = table;
        const uint32_t l = level;
        span_perspective(p, d, n, s, dx, [=](int32_t, uint32_t u, uint32_t v) {
            return table_lookup(tb, t[texel_index(u, v)], l, l, l);
        });
    }
};

// 5: texture through the colour table, level from the per-vertex shade.
struct TextureShadeKernel {
    static constexpr int N = 4;
    const uint32_t* tex;
    const uint8_t* table;
    void load(const FillVertex& v, float* out) const {
        out[0] = v.z;
        load_uv(v.u, v.v, v.z, out + 1);
        out[3] = v.shade * 65536.0f;
    }
    void span(uint32_t* p, float* d, int32_t n, const float* s, const float* dx) const {
        const uint32_t* t = tex;
        const uint8_t* tb = table;
        const LinearLevel shade(s[3], dx[3]);
        span_perspective(p, d, n, s, dx, [=](int32_t i, uint32_t u, uint32_t v) {
            const uint32_t l = shade.at(i);
            return table_lookup(tb, t[texel_index(u, v)], l, l, l);
        });
    }
};

// 37: texture through the colour table, one level per channel from the vertex colour.
struct TextureColourKernel {
    static constexpr int N = 6;
    const uint32_t* tex;
    const uint8_t* table;
    void load(const FillVertex& v, float* out) const {
        out[0] = v.z;
        load_uv(v.u, v.v, v.z, out + 1);
        out[3] = v.red * 65536.0f;
        out[4] = v.green * 65536.0f;
        out[5] = v.blue * 65536.0f;
    }
    void span(uint32_t* p, float* d, int32_t n, const float* s, const float* dx) const {
        const uint32_t* t = tex;
        const uint8_t* tb = table;
        const LinearLevel red(s[3], dx[3]), green(s[4], dx[4]), blue(s[5], dx[5]);
        span_perspective(p, d, n, s, dx, [=](int32_t i, uint32_t u, uint32_t v) {
            return table_lookup(tb, t[texel_index(u, v)], blue.at(i), green.at(i), red.at(i));
        });
    }
};

// 36: interpolated per-vertex colour, each channel clamped to 0..255; red lands in bits
// 0-7 and blue in bits 16-23.
struct ColourKernel {
    static constexpr int N = 4;
    void load(const FillVertex& v, float* out) const {
        out[0] = v.z;
        out[1] = v.red * 65536.0f;
        out[2] = v.green * 65536.0f;
        out[3] = v.blue * 65536.0f;
    }
    void span(uint32_t* p, float* d, int32_t n, const float* s, const float* dx) const {
        float z = s[0];
        const LinearLevel red(s[1], dx[1]), green(s[2], dx[2]), blue(s[3], dx[3]);
        for (int32_t i = 0; i < n; ++i) {
            if (z > d[i]) {
                p[i] = red.at(i) | green.at(i) << 8 | blue.at(i) << 16;
                d[i] = z;
            }
            z += dx[0];
        }
    }
};

// 9: texture plus second texture, per channel saturated at 255. The second pair is
// divided out every 16 pixels like the first, rounded toward zero.
struct TextureAddKernel {
    static constexpr int N = 5;
    const uint32_t* tex;
    const uint32_t* tex2;
    void load(const FillVertex& v, float* out) const {
        out[0] = v.z;
        load_uv(v.u, v.v, v.z, out + 1);
        load_uv(v.map2_u, v.map2_v, v.z, out + 3);
    }
    void span(uint32_t* p, float* d, int32_t n, const float* s, const float* dx) const {
        float z = s[0], zc = z;
        float u_z = s[1], v_z = s[2], u2_z = s[3], v2_z = s[4];
        float r = 1.0f / zc;
        uint32_t u = uint32_t(fill_nearest(u_z * r)), v = uint32_t(fill_nearest(v_z * r));
        uint32_t u2 = uint32_t(fill_trunc(u2_z * r)), v2 = uint32_t(fill_trunc(v2_z * r));
        for (int32_t i = 0; i < n;) {
            zc += dx[0] * SPAN_STEP;
            u_z += dx[1] * SPAN_STEP;
            v_z += dx[2] * SPAN_STEP;
            u2_z += dx[3] * SPAN_STEP;
            v2_z += dx[4] * SPAN_STEP;
            uint32_t uc = u, vc = v, u2c = u2, v2c = v2;
            r = 1.0f / zc;
            u = uint32_t(fill_nearest(u_z * r));
            v = uint32_t(fill_nearest(v_z * r));
            u2 = uint32_t(fill_trunc(u2_z * r));
            v2 = uint32_t(fill_trunc(v2_z * r));
            const uint32_t du = (u - uc) >> 4, dv = (v - vc) >> 4;
            const uint32_t du2 = (u2 - u2c) >> 4, dv2 = (v2 - v2c) >> 4;
            const int32_t end = std::min(i + SPAN_STEP, n);
            for (; i < end; ++i) {
                if (z > d[i]) {
                    p[i] = pixel_add_saturate(tex[texel_index(uc, vc)], tex2[texel_index(u2c, v2c)]);
                    d[i] = z;
                }
                uc += du;
                vc += dv;
                u2c += du2;
                v2c += dv2;
                z += dx[0];
            }
        }
    }
};

}  // namespace

// A filler that lacks its texture draws nothing; one that lacks its colour table or
// second texture (nothing in this program provides them) draws the plain texture.

void fill_texture(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t, const uint8_t*, Material* material,
                  uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    fill_walk(a, b, c, TextureKernel{material->texture, false}, pixels, depth);
}

void fill_flat(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour, const uint8_t*, Material*,
               uint32_t* pixels, float* depth) {
    fill_walk(a, b, c, FlatKernel{colour}, pixels, depth);
}

void fill_texture_table(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour,
                        const uint8_t* colour_table, Material* material, uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    if (!colour_table) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    fill_walk(a, b, c, TextureTableKernel{material->texture, colour_table, std::min(colour, 255u)}, pixels,
              depth);
}

void fill_texture_shade(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour,
                        const uint8_t* colour_table, Material* material, uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    if (!colour_table) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    fill_walk(a, b, c, TextureShadeKernel{material->texture, colour_table}, pixels, depth);
}

void fill_texture2(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour, const uint8_t* colour_table,
                   Material* material, uint32_t* pixels, float* depth) {
    if (!material) return;
    if (!material->texture2) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    fill_walk(a, b, c, TextureKernel{material->texture2, true}, pixels, depth);
}

void fill_texture_add(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour, const uint8_t* colour_table,
                      Material* material, uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    if (!material->texture2) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    fill_walk(a, b, c, TextureAddKernel{material->texture, material->texture2}, pixels, depth);
}

void fill_depth(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t, const uint8_t*, Material*, uint32_t* pixels,
                float* depth) {
    fill_walk(a, b, c, DepthKernel{}, pixels, depth);
}

void fill_colour(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t, const uint8_t*, Material*,
                 uint32_t* pixels, float* depth) {
    fill_walk(a, b, c, ColourKernel{}, pixels, depth);
}

void fill_texture_colour(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour,
                         const uint8_t* colour_table, Material* material, uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    if (!colour_table) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    fill_walk(a, b, c, TextureColourKernel{material->texture, colour_table}, pixels, depth);
}

void fill_nothing(FillVertex*, FillVertex*, FillVertex*, uint32_t, const uint8_t*, Material*, uint32_t*, float*) {}
