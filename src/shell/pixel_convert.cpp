// The five conversions from the 32-bit frame into a surface's pixel format. Each is one
// pass over the source words, written so the compiler can vectorise it.
#include <cstring>

#include "shell/display.h"
#include "shell/raster_driver.h"

void palette_332_build(uint8_t* destination) {
    // Index bits: red 7-5, green 4-3, blue 2-0; the brightest entry is (56, 48, 56).
    for (int n = 0; n < 256; n++) {
        destination[3 * n] = uint8_t((n >> 5) * 8);
        destination[3 * n + 1] = uint8_t(((n >> 3) & 3) * 16);
        destination[3 * n + 2] = uint8_t((n & 7) * 8);
    }
}

// index = (R & 0xE0) | ((G >> 3) & 0x18) | (B >> 5)
void convert_to_8bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    uint8_t palette[768];
    palette_332_build(palette);
    vga_palette_load(palette);
    for (int32_t i = 0; i < count; i++) {
        uint32_t p = src[i];
        dst[i] = uint8_t(((p >> 16) & 0xE0) | ((p >> 11) & 0x18) | ((p >> 5) & 0x07));
    }
}

// word = (R >> 3) << 10 | (G >> 3) << 5 | (B >> 3), bit 15 zero
void convert_to_15bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    uint16_t* out = reinterpret_cast<uint16_t*>(dst);
    for (int32_t i = 0; i < count; i++) {
        uint32_t p = src[i];
        out[i] = uint16_t(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
    }
}

// word = (R >> 3) << 11 | (G >> 2) << 5 | (B >> 3)
void convert_to_16bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    uint16_t* out = reinterpret_cast<uint16_t*>(dst);
    for (int32_t i = 0; i < count; i++) {
        uint32_t p = src[i];
        out[i] = uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
    }
}

// Three bytes B, G, R per pixel. Four pixels make three whole little-endian words, so the
// main loop stores words instead of single bytes.
void convert_to_24bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t a = src[i] & 0xFFFFFF, b = src[i + 1] & 0xFFFFFF;
        uint32_t c = src[i + 2] & 0xFFFFFF, d = src[i + 3] & 0xFFFFFF;
        uint32_t words[3] = {a | b << 24, b >> 8 | c << 16, c >> 16 | d << 8};
        std::memcpy(dst, words, sizeof words);
        dst += 12;
    }
    for (; i < count; i++) {
        uint32_t p = src[i];
        dst[0] = uint8_t(p);
        dst[1] = uint8_t(p >> 8);
        dst[2] = uint8_t(p >> 16);
        dst += 3;
    }
}

void convert_to_32bpp(uint8_t* dst, const uint32_t* src, int32_t count) {
    std::memcpy(dst, src, size_t(count) * 4);
}
