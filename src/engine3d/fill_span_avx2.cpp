// The span kernels eight pixels a step with AVX2: texels and table bytes gathered, the
// depth test and both writes masked. Built with -mavx2 and called only where the
// processor runs it (fill_use_level, cpu_level.h).
#include <immintrin.h>

#include "engine3d/fill_span.h"

namespace {

// Lane operations for eight pixels at once with AVX2, handed to spans_of in fill_span_kernels.h;
// integer lanes hold 16.16 coordinates, levels and packed pixels, and masks are all-ones or
// all-zero 32-bit lanes.
struct Avx2 {
    static constexpr int32_t W = 8;
    using F = __m256;
    using I = __m256i;
    using M = __m256i;

    static I set1(uint32_t x) { return _mm256_set1_epi32(int32_t(x)); }
    static I iota(uint32_t s) { return _mm256_mullo_epi32(set1(s), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
    static I add(I a, I b) { return _mm256_add_epi32(a, b); }
    static I or_(I a, I b) { return _mm256_or_si256(a, b); }
    static I shl8(I a) { return _mm256_slli_epi32(a, 8); }
    static I shl16(I a) { return _mm256_slli_epi32(a, 16); }
    // Packs bits 16..23 of v above bits 16..23 of u, so the index is (v >> 16 & 255) * 256 + (u >>
    // 16 & 255); e.g. u = 0x00053000 and v = 0x00020000 give 2 * 256 + 5 = 517.
    static I texel_index(I u, I v) {
        return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 8), set1(0xFF00)),
                               _mm256_srli_epi32(_mm256_slli_epi32(u, 8), 24));
    }
    static I gather(const uint32_t* t, I index, M m) {
        return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(t), index, m, 4);
    }
    // One table byte per lane: the aligned word holding it (always inside the 64 KiB table),
    // shifted down.
    static I table_byte(const uint8_t* tb, I index, M m) {
        // Scale 1 makes the index a byte offset; with index 0x0103 the word at 0x0100 is fetched
        // and the shift below is 24.
        const I word = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(tb),
                                                   _mm256_andnot_si256(set1(3), index), m, 1);
        const I shift = _mm256_slli_epi32(_mm256_and_si256(index, set1(3)), 3);
        return _mm256_and_si256(_mm256_srlv_epi32(word, shift), set1(0xFF));
    }
    // Each channel reads row `level` at column `channel byte`: blue with lb, green with lg, red
    // with lr; byte 3 of the result is zero.
    static I table(const uint8_t* tb, I lb, I lg, I lr, I x, M m) {
        const I byte = set1(0xFF);
        const I b = table_byte(tb, _mm256_or_si256(_mm256_slli_epi32(lb, 8), _mm256_and_si256(x, byte)), m);
        const I g = table_byte(
            tb, _mm256_or_si256(_mm256_slli_epi32(lg, 8), _mm256_and_si256(_mm256_srli_epi32(x, 8), byte)), m);
        const I r = table_byte(
            tb, _mm256_or_si256(_mm256_slli_epi32(lr, 8), _mm256_and_si256(_mm256_srli_epi32(x, 16), byte)), m);
        return _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)), _mm256_slli_epi32(r, 16));
    }
    // Arithmetic shift keeps negative accumulators negative, so they clamp to 0; anything above
    // 255.x clamps to 255.
    static I level(I acc) {
        return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(acc, 16), _mm256_setzero_si256()), set1(255));
    }
    // Per-byte saturating add, then byte 3 is cleared.
    static I add_saturate(I a, I b) { return _mm256_and_si256(_mm256_adds_epu8(a, b), set1(0x00FFFFFF)); }
    static F ramp(int32_t bits, I steps) { return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_set1_epi32(bits), steps)); }
    static F loadf(const float* f) { return _mm256_loadu_ps(f); }
    // Lane i is set when i < count; count 3 sets lanes 0, 1 and 2.
    static M range(int32_t count) { return _mm256_cmpgt_epi32(set1(uint32_t(count)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
    // Ordered greater-than: a NaN in z or in the depth buffer never passes.
    static M pass(F z, const float* d, int32_t count) {
        if (count == W) return _mm256_castps_si256(_mm256_cmp_ps(z, _mm256_loadu_ps(d), _CMP_GT_OQ));
        const M in = range(count);
        // The masked load reads no depth past count, so a short tail never touches memory beyond
        // the row.
        const F dv = _mm256_maskload_ps(d, in);
        return _mm256_and_si256(in, _mm256_castps_si256(_mm256_cmp_ps(z, dv, _CMP_GT_OQ)));
    }
    static bool none(M m) { return _mm256_testz_si256(m, m); }
    static void commit(uint32_t* p, float* d, F z, I c, M m, int32_t) {
        _mm256_maskstore_ps(d, m, z);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), m, c);
    }
    static void commit_depth(float* d, F z, M m, int32_t) { _mm256_maskstore_ps(d, m, z); }
    static int32_t nearest(float f) { return _mm_cvtss_si32(_mm_set_ss(f)); }
    static int32_t truncate(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }
    static int32_t nearest_double(double f) { return _mm_cvtsd_si32(_mm_set_sd(f)); }
};

}  // namespace

#include "engine3d/fill_span_kernels.h"

// constinit fixes this table at compile time, so it is filled before any dynamic initializer can
// read it.
constinit const FillSpans fill_spans_avx2 = spans_of<Avx2>();
