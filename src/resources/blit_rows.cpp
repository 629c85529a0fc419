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
// The colour key costs no select in the fades: with L = 255 in all four bytes the fade
// formula gives d back (min(max(0, d), 255)), so a keyed pixel just gets that level.

static inline __m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
static inline void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

static inline __m128i fade4(__m128i s, __m128i d, __m128i level) {
    level = _mm_or_si128(level, _mm_cmpeq_epi32(s, _mm_setzero_si128()));
    return _mm_min_epu8(_mm_max_epu8(_mm_subs_epu8(s, level), d), _mm_adds_epu8(s, level));
}

void blit_row_keyed(const uint32_t* s, uint32_t* d, uint32_t n) {
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i sv = load(s + i);
        __m128i key = _mm_cmpeq_epi32(sv, _mm_setzero_si128());
        store(d + i, _mm_or_si128(_mm_and_si128(key, load(d + i)), sv));  // sv is 0 where keyed
    }
    blit_row_keyed_reference(s + i, d + i, n - i);
}

void blit_row_fade(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t level) {
    const __m128i lv = _mm_set1_epi32(int(level * 0x010101u));
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) store(d + i, fade4(load(s + i), load(d + i), lv));
    blit_row_fade_reference(s + i, d + i, n - i, level);
}

// The map's byte 0 spread over bytes 0..2 (byte 3 zero): one 16-bit multiply of
// (m0, m0) by (0x0101, 0x0001). The bias is then one saturating add or subtract per byte,
// which is the clamp to 0..255 (|bias| above 255 clamps the same as 255).
template <bool RAISE>
static void fade_map_rows(const uint32_t* s, const uint32_t* m, uint32_t* d, uint32_t n, uint32_t amount) {
    const __m128i low = _mm_set1_epi32(0xFF), spread = _mm_set1_epi32(0x00010101);
    const __m128i bias = _mm_set1_epi32(int(amount * 0x010101u));
    for (uint32_t i = 0; i < n; i += 4) {
        __m128i lv = _mm_and_si128(load(m + i), low);
        lv = _mm_mullo_epi16(_mm_or_si128(lv, _mm_slli_epi32(lv, 16)), spread);
        lv = RAISE ? _mm_adds_epu8(lv, bias) : _mm_subs_epu8(lv, bias);
        store(d + i, fade4(load(s + i), load(d + i), lv));
    }
}

void blit_row_fade_map(const uint32_t* s, const uint32_t* m, uint32_t* d, uint32_t n, int32_t bias) {
    const uint32_t whole = n & ~3u;
    if (bias >= 0) fade_map_rows<true>(s, m, d, whole, uint32_t(std::min(bias, 255)));
    else fade_map_rows<false>(s, m, d, whole, uint32_t(std::min(-int64_t(bias), int64_t(255))));
    blit_row_fade_map_reference(s + whole, m + whole, d + whole, n - whole, bias);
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

void blit_row_fill(uint32_t* d, uint32_t n, uint32_t value) {
    // Four words a store; the compiler leaves the plain loop at one word a store.
    const __m128i v = _mm_set1_epi32(int(value));
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) store(d + i, v);
    for (; i < n; i++) d[i] = value;
}

#else

void blit_row_fill(uint32_t* d, uint32_t n, uint32_t value) {
    for (uint32_t i = 0; i < n; i++) d[i] = value;
}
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
