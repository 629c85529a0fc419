// The five conversions from the 32-bit frame into a surface's pixel format. Each is one
// pass over the source words: an SSE2 kernel for the bulk, four or more pixels a step, and
// the plain per-pixel formula (the reference) for the tail and for other machines.
#include <cstring>

#include "shell/display.h"
#include "shell/raster_driver.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VIRR_CONVERT_SSE2 1
#endif

void palette_332_build(uint8_t* destination) {
    // Index bits: red 7-5, green 4-3, blue 2-0; the brightest entry is (56, 48, 56).
    for (int n = 0; n < 256; n++) {
        destination[3 * n] = uint8_t((n >> 5) * 8);
        destination[3 * n + 1] = uint8_t(((n >> 3) & 3) * 16);
        destination[3 * n + 2] = uint8_t((n & 7) * 8);
    }
}

// ---- per-pixel formulas ----

// index = (R & 0xE0) | ((G >> 3) & 0x18) | (B >> 5)
static inline uint8_t pixel_8(uint32_t p) {
    return uint8_t(((p >> 16) & 0xE0) | ((p >> 11) & 0x18) | ((p >> 5) & 0x07));
}
// word = (R >> 3) << 10 | (G >> 3) << 5 | (B >> 3), bit 15 zero
static inline uint16_t pixel_15(uint32_t p) {
    return uint16_t(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
}
// word = (R >> 3) << 11 | (G >> 2) << 5 | (B >> 3)
static inline uint16_t pixel_16(uint32_t p) {
    return uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}

#ifdef VIRR_CONVERT_SSE2
static inline __m128i load4(const uint32_t* src) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
}
static inline __m128i lanes_8(__m128i p) {
    __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), _mm_set1_epi32(0xE0));
    __m128i g = _mm_and_si128(_mm_srli_epi32(p, 11), _mm_set1_epi32(0x18));
    __m128i b = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x07));
    return _mm_or_si128(_mm_or_si128(r, g), b);
}
static inline __m128i lanes_15(__m128i p) {
    __m128i r = _mm_and_si128(_mm_srli_epi32(p, 9), _mm_set1_epi32(0x7C00));
    __m128i g = _mm_and_si128(_mm_srli_epi32(p, 6), _mm_set1_epi32(0x03E0));
    __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x001F));
    return _mm_or_si128(_mm_or_si128(r, g), b);
}
static inline __m128i lanes_16(__m128i p) {
    __m128i r = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xF800));
    __m128i g = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x07E0));
    __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x001F));
    // Sign-extend the 16-bit result so the signed pack keeps it exactly.
    return _mm_srai_epi32(_mm_slli_epi32(_mm_or_si128(_mm_or_si128(r, g), b), 16), 16);
}
// Four pixels as twelve bytes B, G, R, ... in the low 12 bytes; the top 4 bytes are zero.
static inline __m128i pack_24(__m128i p) {
    const __m128i low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i high = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
    // Each 64-bit half: pixel a | pixel b << 24, six bytes.
    __m128i halves = _mm_or_si128(_mm_and_si128(p, low), _mm_srli_epi64(_mm_and_si128(p, high), 8));
    const __m128i first = _mm_set_epi32(0, 0, -1, -1);
    // The upper half's six bytes move down to bytes 6-11.
    return _mm_or_si128(_mm_and_si128(halves, first),
                        _mm_srli_si128(_mm_andnot_si128(first, halves), 2));
}
#endif

void palette_332_load() {
    uint8_t palette[768];
    palette_332_build(palette);
    vga_palette_load(palette);
}

void convert_to_8bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    palette_332_load();
    convert_kernel_8bpp(dst, src, count);
}

void convert_kernel_8bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    int32_t i = 0;
#ifdef VIRR_CONVERT_SSE2
    for (; i + 16 <= count; i += 16) {
        __m128i a = _mm_packs_epi32(lanes_8(load4(src + i)), lanes_8(load4(src + i + 4)));
        __m128i b = _mm_packs_epi32(lanes_8(load4(src + i + 8)), lanes_8(load4(src + i + 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < count; i++) dst[i] = pixel_8(src[i]);
}

// 15 and 16-bit words differ only in the layout of one word: eight pixels a step, then the
// formula for the tail.
template <bool FIVE_FIVE_FIVE>
static void convert_to_words(uint8_t* dst, const uint32_t* src, int32_t count) {
    int32_t i = 0;
#ifdef VIRR_CONVERT_SSE2
    constexpr auto lanes = FIVE_FIVE_FIVE ? lanes_15 : lanes_16;
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i),
                         _mm_packs_epi32(lanes(load4(src + i)), lanes(load4(src + i + 4))));
#endif
    constexpr auto pixel = FIVE_FIVE_FIVE ? pixel_15 : pixel_16;
    for (; i < count; i++) {
        uint16_t w = pixel(src[i]);
        std::memcpy(dst + 2 * i, &w, 2);
    }
}

void convert_to_15bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    convert_to_words<true>(dst, src, count);
}

void convert_to_16bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    convert_to_words<false>(dst, src, count);
}

// Three bytes B, G, R per pixel. Sixteen pixels make three whole 16-byte stores, so
// nothing is written past the last pixel (row padding stays untouched).
void convert_to_24bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    int32_t i = 0;
#ifdef VIRR_CONVERT_SSE2
    for (; i + 16 <= count; i += 16) {
        __m128i a = pack_24(load4(src + i)), b = pack_24(load4(src + i + 4));
        __m128i c = pack_24(load4(src + i + 8)), d = pack_24(load4(src + i + 12));
        __m128i* out = reinterpret_cast<__m128i*>(dst + 3 * i);
        _mm_storeu_si128(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
#endif
    for (; i < count; i++) {
        uint32_t p = src[i];
        dst[3 * i] = uint8_t(p);
        dst[3 * i + 1] = uint8_t(p >> 8);
        dst[3 * i + 2] = uint8_t(p >> 16);
    }
}

void convert_to_32bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    std::memcpy(dst, src, size_t(count) * 4);
}
