#include "resources/blit_rows.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static inline uint32_t channel(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFF; }

// s_c moved toward d_c by at most level, never past it.
static inline uint32_t fade_pixel(uint32_t s, uint32_t d, int level) {
    uint32_t r = s & 0xFF000000u;
    for (int c = 0; c < 3; c++) {
        int sc = int(channel(s, c)), dc = int(channel(d, c)), rc = sc;
        if (sc > dc) rc = std::max(sc - level, dc);
        else if (sc < dc) rc = std::min(sc + level, dc);
        r |= uint32_t(rc) << (8 * c);
    }
    return r;
}

void blit_row_keyed_reference(const uint32_t* s, uint32_t* d, uint32_t n) {
    for (uint32_t i = 0; i < n; i++)
        if (s[i] != 0) d[i] = s[i];
}

void blit_row_fade_reference(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t level) {
    for (uint32_t i = 0; i < n; i++)
        if (s[i] != 0) d[i] = fade_pixel(s[i], d[i], int(level));
}

void blit_row_fade_map_reference(const uint32_t* s, const uint32_t* m, uint32_t* d, uint32_t n, int32_t bias) {
    for (uint32_t i = 0; i < n; i++)
        if (s[i] != 0) d[i] = fade_pixel(s[i], d[i], std::clamp(int(m[i] & 0xFF) + bias, 0, 255));
}

void blit_row_add_reference(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t levels) {
    for (uint32_t i = 0; i < n; i++) {
        uint32_t r = d[i] & 0xFF000000u;
        for (int c = 0; c < 3; c++) {
            int add = std::max(0, int(channel(s[i], c)) - (255 - int(channel(levels, c))));
            r |= uint32_t(std::min(255, int(channel(d[i], c)) + add)) << (8 * c);
        }
        d[i] = r;
    }
}

void blit_row_invert_reference(const uint32_t* s, uint32_t* d, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
        uint32_t r = 0xFF000000u;
        for (int c = 0; c < 3; c++) r |= (255 - channel(s[i], c)) << (8 * c);
        d[i] = r;
    }
}

#if defined(__SSE2__)

// Four pixels a step with unaligned loads; the remaining 0..3 pixels go through the
// reference. The per-channel rules map onto saturating byte arithmetic:
//   fade:  r_c = min(max(s_c -sat L, d_c), s_c +sat L)   (L = 0 in byte 3 keeps s_3)
//   add:   r_c = d_c +sat (s_c -sat (255 - level_c))     (255 in byte 3 keeps d_3)

static inline __m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
static inline void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Where the source word is 0 the destination stays.
static inline __m128i keep_keyed(__m128i s, __m128i d, __m128i r) {
    __m128i key = _mm_cmpeq_epi32(s, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(key, d), _mm_andnot_si128(key, r));
}

static inline __m128i fade4(__m128i s, __m128i d, __m128i level) {
    __m128i r = _mm_min_epu8(_mm_max_epu8(_mm_subs_epu8(s, level), d), _mm_adds_epu8(s, level));
    return keep_keyed(s, d, r);
}

void blit_row_keyed(const uint32_t* s, uint32_t* d, uint32_t n) {
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i sv = load(s + i);
        store(d + i, keep_keyed(sv, load(d + i), sv));
    }
    blit_row_keyed_reference(s + i, d + i, n - i);
}

void blit_row_fade(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t level) {
    const __m128i lv = _mm_set1_epi32(int(level * 0x010101u));
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) store(d + i, fade4(load(s + i), load(d + i), lv));
    blit_row_fade_reference(s + i, d + i, n - i, level);
}

void blit_row_fade_map(const uint32_t* s, const uint32_t* m, uint32_t* d, uint32_t n, int32_t bias) {
    const __m128i low = _mm_set1_epi32(0xFF), bv = _mm_set1_epi32(bias);
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(255);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // map byte 0 + bias lies in -256..511: clamping each 16-bit half to 0..255 clamps
        // the word (the high half, 0 or -1, becomes 0).
        __m128i lv = _mm_add_epi32(_mm_and_si128(load(m + i), low), bv);
        lv = _mm_min_epi16(_mm_max_epi16(lv, zero), top);
        lv = _mm_or_si128(lv, _mm_or_si128(_mm_slli_epi32(lv, 8), _mm_slli_epi32(lv, 16)));
        store(d + i, fade4(load(s + i), load(d + i), lv));
    }
    blit_row_fade_map_reference(s + i, m + i, d + i, n - i, bias);
}

void blit_row_add(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t levels) {
    const __m128i cut = _mm_set1_epi32(int(~levels | 0xFF000000u));  // 255 - level_c, 255 in byte 3
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) store(d + i, _mm_adds_epu8(load(d + i), _mm_subs_epu8(load(s + i), cut)));
    blit_row_add_reference(s + i, d + i, n - i, levels);
}

void blit_row_invert(const uint32_t* s, uint32_t* d, uint32_t n) {
    const __m128i ones = _mm_set1_epi32(-1), top = _mm_set1_epi32(int(0xFF000000u));
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) store(d + i, _mm_or_si128(_mm_xor_si128(load(s + i), ones), top));
    blit_row_invert_reference(s + i, d + i, n - i);
}

#else

void blit_row_keyed(const uint32_t* s, uint32_t* d, uint32_t n) { blit_row_keyed_reference(s, d, n); }
void blit_row_fade(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t level) {
    blit_row_fade_reference(s, d, n, level);
}
void blit_row_fade_map(const uint32_t* s, const uint32_t* m, uint32_t* d, uint32_t n, int32_t bias) {
    blit_row_fade_map_reference(s, m, d, n, bias);
}
void blit_row_add(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t levels) {
    blit_row_add_reference(s, d, n, levels);
}
void blit_row_invert(const uint32_t* s, uint32_t* d, uint32_t n) { blit_row_invert_reference(s, d, n); }

#endif
