// The span kernels of SSE2: the baseline of the native build, and what the page compiles
// to WebAssembly SIMD. Flat, depth-only, colour and texture-plus-texture spans go four
// pixels a step, texels read lane by lane. The other textured ones go one pixel a step
// with a branch on each depth test: without a gather, forming four texels in a vector and
// blending them back into the target costs more than it saves there (measured).
#include <emmintrin.h>

#include "engine3d/fill_span.h"

namespace {

// The Lanes of four 32-bit lanes for the kernels header; a mask M is a whole integer vector whose
// lanes are all ones or all zeros, as _mm_cmpgt_ps leaves them, so it can AND and ANDNOT pixels
// directly.
struct Sse2 {
    static constexpr int32_t W = 4;
    using F = __m128;
    using I = __m128i;
    using M = __m128i;

    static I set1(uint32_t x) { return _mm_set1_epi32(int32_t(x)); }
    // Multiples are formed in uint32_t and wrap modulo 2^32 as the header requires; s = 0x10000
    // gives {0, 0x10000, 0x20000, 0x30000}.
    static I iota(uint32_t s) { return _mm_setr_epi32(0, int32_t(s), int32_t(2 * s), int32_t(3 * s)); }
    static I add(I a, I b) { return _mm_add_epi32(a, b); }
    static I or_(I a, I b) { return _mm_or_si128(a, b); }
    static I shl8(I a) { return _mm_slli_epi32(a, 8); }
    static I shl16(I a) { return _mm_slli_epi32(a, 16); }
    static I texel_index(I u, I v) {
        // Bits 16-23 of v become the row in bits 8-15 and bits 16-23 of u the column, so the index
        // is at most 0xFFFF; u = 0x00120000, v = 0x00340000 gives 0x3412.
        return _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), set1(0xFF00)), _mm_srli_epi32(_mm_slli_epi32(u, 8), 24));
    }
    // The mask is ignored: all four lanes are read, those past the span and those failing the
    // depth test included, each with an index below 65536.
    static I gather(const uint32_t* t, I index, M) {
        alignas(16) uint32_t k[4];
        _mm_store_si128(reinterpret_cast<I*>(k), index);
        return _mm_setr_epi32(int32_t(t[k[0]]), int32_t(t[k[1]]), int32_t(t[k[2]]), int32_t(t[k[3]]));
    }
    // Levels lie within -32768..32767 after the shift: the two saturating packs clamp them
    // to 0..255 exactly.
    static I level(I acc) {
        I l = _mm_srai_epi32(acc, 16);
        // The signed pack clamps each lane to 16 bits, the unsigned pack clamps that to 0..255 and
        // leaves the four level bytes in the low 32 bits; the unpacks widen them back to one lane
        // each, so 300 gives 255 and -5 gives 0.
        l = _mm_packus_epi16(_mm_packs_epi32(l, l), l);
        const I zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(l, zero), zero);
    }
    // Each byte saturates on its own, so 0xC0 + 0x80 gives 0xFF; the AND clears byte 3 whatever
    // the inputs held there.
    static I add_saturate(I a, I b) { return _mm_and_si128(_mm_adds_epu8(a, b), set1(0x00FFFFFF)); }
    static F ramp(int32_t bits, I steps) { return _mm_castsi128_ps(_mm_add_epi32(_mm_set1_epi32(bits), steps)); }
    static F loadf(const float* f) { return _mm_loadu_ps(f); }
    static M pass(F z, const float* d, int32_t count) {
        // A full block reads its four depths straight from the buffer.
        if (count == W) return _mm_castps_si128(_mm_cmpgt_ps(z, _mm_loadu_ps(d)));
        // Lanes past the span compare against +infinity, which no 1/z passes.
        alignas(16) float tail[4] = {__builtin_inff(), __builtin_inff(), __builtin_inff(), __builtin_inff()};
        // Only count depths are copied, so d is never read past the span's end.
        for (int32_t j = 0; j < count; ++j) tail[j] = d[j];
        return _mm_castps_si128(_mm_cmpgt_ps(z, _mm_load_ps(tail)));
    }
    // Lanes are all ones or all zeros, so any set byte means at least one lane passed.
    static bool none(M m) { return _mm_movemask_epi8(m) == 0; }
    static void commit(uint32_t* p, float* d, F z, I c, M m, int32_t count) {
        if (count == W) {
            const F mf = _mm_castsi128_ps(m);
            // Read, blend, write: every one of the four depths is stored again, failed lanes with
            // their old value, so this path runs only when all four lanes lie inside the span.
            _mm_storeu_ps(d, _mm_or_ps(_mm_and_ps(mf, z), _mm_andnot_ps(mf, _mm_loadu_ps(d))));
            I* pv = reinterpret_cast<I*>(p);
            _mm_storeu_si128(pv, _mm_or_si128(_mm_and_si128(m, c), _mm_andnot_si128(m, _mm_loadu_si128(pv))));
            return;
        }
        alignas(16) float zs[4];
        alignas(16) uint32_t cs[4];
        _mm_store_ps(zs, z);
        _mm_store_si128(reinterpret_cast<I*>(cs), c);
        // Bit j is the sign bit of lane j, set exactly where the compare passed.
        const int32_t bits = _mm_movemask_ps(_mm_castsi128_ps(m));
        // Lane by lane, and only for j < count, so the tail never touches memory past the span.
        for (int32_t j = 0; j < count; ++j)
            if (bits >> j & 1) p[j] = cs[j], d[j] = zs[j];
    }
    static void commit_depth(float* d, F z, M m, int32_t count) {
        if (count == W) {
            const F mf = _mm_castsi128_ps(m);
            _mm_storeu_ps(d, _mm_or_ps(_mm_and_ps(mf, z), _mm_andnot_ps(mf, _mm_loadu_ps(d))));
            return;
        }
        alignas(16) float zs[4];
        _mm_store_ps(zs, z);
        const int32_t bits = _mm_movemask_ps(_mm_castsi128_ps(m));
        for (int32_t j = 0; j < count; ++j)
            if (bits >> j & 1) d[j] = zs[j];
    }
    static int32_t nearest(float f) { return _mm_cvtss_si32(_mm_set_ss(f)); }
    static int32_t truncate(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }
    static int32_t nearest_double(double f) { return _mm_cvtsd_si32(_mm_set_sd(f)); }
};

}  // namespace

#include "engine3d/fill_span_kernels.h"

namespace {

// The same index as texel_index, computed for one pixel.
inline uint32_t texel_at(const uint32_t* t, uint32_t u, uint32_t v) { return t[((v >> 8) & 0xFF00) | ((u >> 16) & 0xFF)]; }

// Per channel c: table[level_c * 256 + channel c of the texel].
inline uint32_t table_lookup(const uint8_t* table, uint32_t texel, uint32_t level_b, uint32_t level_g,
                             uint32_t level_r) {
    // Levels of 0..255 keep each index below 65536; byte 3 of the result is always 0.
    return uint32_t(table[level_b * 256 + (texel & 0xFF)]) |
           uint32_t(table[level_g * 256 + ((texel >> 8) & 0xFF)]) << 8 |
           uint32_t(table[level_r * 256 + ((texel >> 16) & 0xFF)]) << 16;
}

// A 16.16 level at pixel i of the span, clamped to 0..255.
struct LinearLevel {
    int32_t start, step;
    LinearLevel(float s, float dx) : start(Sse2::nearest(s)), step(Sse2::nearest(dx)) {}
    uint32_t at(int32_t i) const {
        // The product and sum wrap in uint32_t like the vector LevelRamp, then shift
        // arithmetically; start 0x00800000, step 0x8000, i = 10 gives level 133.
        const int32_t level = int32_t(uint32_t(start) + uint32_t(step) * uint32_t(i)) >> 16;
        return uint32_t(level < 0 ? 0 : level > 255 ? 255 : level);
    }
};

// pixel(i, u, v) gives pixel i (after the depth test passed) from its 16.16 coordinates.
template <class Pixel>
inline void span_one_by_one(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const Pixel& pixel) {
    // z steps by one scalar add per pixel, the chain DepthRamp reproduces; zc steps 16 pixels at a
    // time for the divisions.
    float z = s[0], zc = z;
    float u_z = s[1], v_z = s[2];
    const float dz16 = dx[0] * SPAN_STEP, du16 = dx[1] * SPAN_STEP, dv16 = dx[2] * SPAN_STEP;
    float r = 1.0f / zc;
    uint32_t u = uint32_t(Sse2::nearest(u_z * r)), v = uint32_t(Sse2::nearest(v_z * r));
    for (int32_t i = 0; i < n;) {
        zc += dz16;
        u_z += du16;
        v_z += dv16;
        uint32_t uc = u, vc = v;
        r = 1.0f / zc;
        u = uint32_t(Sse2::nearest(u_z * r));
        v = uint32_t(Sse2::nearest(v_z * r));
        // The 16-pixel difference is shifted down by 4 to give the per-pixel step in 16.16.
        const uint32_t du = (u - uc) >> 4, dv = (v - vc) >> 4;
        // The last block stops at n, even when fewer than 16 pixels remain.
        const int32_t end = n - i < SPAN_STEP ? n : i + SPAN_STEP;
        for (; i < end; ++i) {
            // Strictly greater: a pixel at equal 1/z leaves pixel and depth untouched.
            if (z > d[i]) {
                // The coordinates are those of pixel i, stepped only after the write.
                p[i] = pixel(i, uc, vc);
                d[i] = z;
            }
            uc += du;
            vc += dv;
            z += dx[0];
        }
    }
}

void texture(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    const uint32_t* t = k.texture;
    span_one_by_one(p, d, n, s, dx,
                           [t](int32_t, uint32_t u, uint32_t v) { return texel_at(t, u, v); });
}
void texture_table(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    const uint32_t* t = k.texture;
    const uint8_t* tb = k.table;
    // k.colour serves as the level for all three channels.
    const uint32_t l = k.colour;
    span_one_by_one(p, d, n, s, dx, [=](int32_t, uint32_t u, uint32_t v) {
        return table_lookup(tb, texel_at(t, u, v), l, l, l);
    });
}
void texture_shade(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    const uint32_t* t = k.texture;
    const uint8_t* tb = k.table;
    // Captured by value, so the lambda reads the level at the pixel index it is given.
    const LinearLevel shade(s[3], dx[3]);
    span_one_by_one(p, d, n, s, dx, [=](int32_t i, uint32_t u, uint32_t v) {
        const uint32_t l = shade.at(i);
        return table_lookup(tb, texel_at(t, u, v), l, l, l);
    });
}
void texture_colour(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k) {
    const uint32_t* t = k.texture;
    const uint8_t* tb = k.table;
    const LinearLevel red(s[3], dx[3]), green(s[4], dx[4]), blue(s[5], dx[5]);
    span_one_by_one(p, d, n, s, dx, [=](int32_t i, uint32_t u, uint32_t v) {
        // Channel 0 takes blue's level, channel 1 green's, channel 2 red's.
        return table_lookup(tb, texel_at(t, u, v), blue.at(i), green.at(i), red.at(i));
    });
}
}  // namespace

// The first four entries use the scalar kernels above; the other four use the four-lane templates
// of the header.
constinit const FillSpans fill_spans_sse2 = {texture,
                                             texture_table,
                                             texture_shade,
                                             texture_colour,
                                             span_texture_add<Sse2>,
                                             span_flat<Sse2>,
                                             span_depth<Sse2>,
                                             span_colour<Sse2>};
