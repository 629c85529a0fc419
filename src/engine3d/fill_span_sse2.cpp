// The span kernels four pixels a step with SSE2: the baseline of the native build, and what
// the page compiles to WebAssembly SIMD. No gather: texels and table bytes are read lane by
// lane from the indices worked out in the vector.
#include <emmintrin.h>

#include "engine3d/fill_span.h"

namespace {

struct Sse2 {
    static constexpr int32_t W = 4;
    using F = __m128;
    using I = __m128i;
    using M = __m128i;

    static I set1(uint32_t x) { return _mm_set1_epi32(int32_t(x)); }
    static I iota(uint32_t s) { return _mm_setr_epi32(0, int32_t(s), int32_t(2 * s), int32_t(3 * s)); }
    static I add(I a, I b) { return _mm_add_epi32(a, b); }
    static I or_(I a, I b) { return _mm_or_si128(a, b); }
    static I shl8(I a) { return _mm_slli_epi32(a, 8); }
    static I shl16(I a) { return _mm_slli_epi32(a, 16); }
    static I texel_index(I u, I v) {
        return _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), set1(0xFF00)), _mm_srli_epi32(_mm_slli_epi32(u, 8), 24));
    }
    static I gather(const uint32_t* t, I index, M) {
        alignas(16) uint32_t k[4];
        _mm_store_si128(reinterpret_cast<I*>(k), index);
        return _mm_setr_epi32(int32_t(t[k[0]]), int32_t(t[k[1]]), int32_t(t[k[2]]), int32_t(t[k[3]]));
    }
    static I table(const uint8_t* tb, I lb, I lg, I lr, I x, M) {
        const I byte = set1(0xFF);
        alignas(16) uint32_t b[4], g[4], r[4];
        _mm_store_si128(reinterpret_cast<I*>(b), _mm_or_si128(_mm_slli_epi32(lb, 8), _mm_and_si128(x, byte)));
        _mm_store_si128(reinterpret_cast<I*>(g),
                        _mm_or_si128(_mm_slli_epi32(lg, 8), _mm_and_si128(_mm_srli_epi32(x, 8), byte)));
        _mm_store_si128(reinterpret_cast<I*>(r),
                        _mm_or_si128(_mm_slli_epi32(lr, 8), _mm_and_si128(_mm_srli_epi32(x, 16), byte)));
        alignas(16) uint32_t out[4];
        for (int32_t j = 0; j < 4; ++j) out[j] = tb[b[j]] | uint32_t(tb[g[j]]) << 8 | uint32_t(tb[r[j]]) << 16;
        return _mm_load_si128(reinterpret_cast<const I*>(out));
    }
    // Levels lie within -32768..32767 after the shift: the two saturating packs clamp them
    // to 0..255 exactly.
    static I level(I acc) {
        I l = _mm_srai_epi32(acc, 16);
        l = _mm_packus_epi16(_mm_packs_epi32(l, l), l);
        const I zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(l, zero), zero);
    }
    static I add_saturate(I a, I b) { return _mm_and_si128(_mm_adds_epu8(a, b), set1(0x00FFFFFF)); }
    static F ramp(int32_t bits, I steps) { return _mm_castsi128_ps(_mm_add_epi32(_mm_set1_epi32(bits), steps)); }
    static F loadf(const float* f) { return _mm_loadu_ps(f); }
    static M pass(F z, const float* d, int32_t count) {
        if (count == W) return _mm_castps_si128(_mm_cmpgt_ps(z, _mm_loadu_ps(d)));
        // Lanes past the span compare against +infinity, which no 1/z passes.
        alignas(16) float tail[4] = {__builtin_inff(), __builtin_inff(), __builtin_inff(), __builtin_inff()};
        for (int32_t j = 0; j < count; ++j) tail[j] = d[j];
        return _mm_castps_si128(_mm_cmpgt_ps(z, _mm_load_ps(tail)));
    }
    static bool none(M m) { return _mm_movemask_epi8(m) == 0; }
    static void commit(uint32_t* p, float* d, F z, I c, M m, int32_t count) {
        if (count == W) {
            const F mf = _mm_castsi128_ps(m);
            _mm_storeu_ps(d, _mm_or_ps(_mm_and_ps(mf, z), _mm_andnot_ps(mf, _mm_loadu_ps(d))));
            I* pv = reinterpret_cast<I*>(p);
            _mm_storeu_si128(pv, _mm_or_si128(_mm_and_si128(m, c), _mm_andnot_si128(m, _mm_loadu_si128(pv))));
            return;
        }
        alignas(16) float zs[4];
        alignas(16) uint32_t cs[4];
        _mm_store_ps(zs, z);
        _mm_store_si128(reinterpret_cast<I*>(cs), c);
        const int32_t bits = _mm_movemask_ps(_mm_castsi128_ps(m));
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

constinit const FillSpans fill_spans_sse2 = spans_of<Sse2>();
