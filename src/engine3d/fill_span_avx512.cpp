// The span kernels sixteen pixels a step with AVX-512 (foundation and byte/word): one lane
// per pixel of a perspective block, the span's end and the depth test as one mask. Built
// with -mavx512f -mavx512bw and called only where the processor runs them (fill_use_level,
// cpu_level.h).
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own AVX-512 header warns of its deliberately undefined vectors once inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "engine3d/fill_span.h"

namespace {

struct Avx512 {
    static constexpr int32_t W = 16;
    using F = __m512;
    using I = __m512i;
    using M = __mmask16;

    static I set1(uint32_t x) { return _mm512_set1_epi32(int32_t(x)); }
    static I iota(uint32_t s) {
        return _mm512_mullo_epi32(set1(s), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    }
    static I add(I a, I b) { return _mm512_add_epi32(a, b); }
    static I or_(I a, I b) { return _mm512_or_si512(a, b); }
    static I shl8(I a) { return _mm512_slli_epi32(a, 8); }
    static I shl16(I a) { return _mm512_slli_epi32(a, 16); }
    static I texel_index(I u, I v) {
        return _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(v, 8), set1(0xFF00)),
                               _mm512_srli_epi32(_mm512_slli_epi32(u, 8), 24));
    }
    static I gather(const uint32_t* t, I index, M m) {
        return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, index, t, 4);
    }
    // One table byte per lane: the aligned word holding it (always inside the 64 KiB table),
    // shifted down.
    static I table_byte(const uint8_t* tb, I index, M m) {
        const I word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, _mm512_andnot_si512(set1(3), index), tb, 1);
        const I shift = _mm512_slli_epi32(_mm512_and_si512(index, set1(3)), 3);
        return _mm512_and_si512(_mm512_srlv_epi32(word, shift), set1(0xFF));
    }
    static I table(const uint8_t* tb, I lb, I lg, I lr, I x, M m) {
        const I byte = set1(0xFF);
        const I b = table_byte(tb, _mm512_or_si512(_mm512_slli_epi32(lb, 8), _mm512_and_si512(x, byte)), m);
        const I g = table_byte(
            tb, _mm512_or_si512(_mm512_slli_epi32(lg, 8), _mm512_and_si512(_mm512_srli_epi32(x, 8), byte)), m);
        const I r = table_byte(
            tb, _mm512_or_si512(_mm512_slli_epi32(lr, 8), _mm512_and_si512(_mm512_srli_epi32(x, 16), byte)), m);
        return _mm512_or_si512(_mm512_or_si512(b, _mm512_slli_epi32(g, 8)), _mm512_slli_epi32(r, 16));
    }
    static I level(I acc) {
        return _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(acc, 16), _mm512_setzero_si512()), set1(255));
    }
    static I add_saturate(I a, I b) { return _mm512_and_si512(_mm512_adds_epu8(a, b), set1(0x00FFFFFF)); }
    static F ramp(int32_t bits, I steps) { return _mm512_castsi512_ps(_mm512_add_epi32(_mm512_set1_epi32(bits), steps)); }
    static F loadf(const float* f) { return _mm512_loadu_ps(f); }
    static M pass(F z, const float* d, int32_t count) {
        const M in = M((1u << count) - 1);
        return _mm512_mask_cmp_ps_mask(in, z, _mm512_maskz_loadu_ps(in, d), _CMP_GT_OQ);
    }
    static bool none(M m) { return m == 0; }
    static void commit(uint32_t* p, float* d, F z, I c, M m, int32_t) {
        _mm512_mask_storeu_ps(d, m, z);
        _mm512_mask_storeu_epi32(p, m, c);
    }
    static void commit_depth(float* d, F z, M m, int32_t) { _mm512_mask_storeu_ps(d, m, z); }
    static int32_t nearest(float f) { return _mm_cvtss_si32(_mm_set_ss(f)); }
    static int32_t truncate(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }
    static int32_t nearest_double(double f) { return _mm_cvtsd_si32(_mm_set_sd(f)); }
};

}  // namespace

#include "engine3d/fill_span_kernels.h"

constinit const FillSpans fill_spans_avx512 = spans_of<Avx512>();
