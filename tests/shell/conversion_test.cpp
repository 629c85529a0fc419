// The five pixel conversions and the fixed 8-bit colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/raster_driver.h"

namespace {

// One source pixel, laid out as 0xAARRGGBB (the formulas below take red from bits 16 to 23), with
// the expected 8-bit byte and the 15 and 16-bit words. For example, 0x00123456 at 15 bits is
// (0x12>>3)<<10 | (0x34>>3)<<5 | (0x56>>3) = 0x800 | 0xC0 | 0xA = 0x08CA.
struct PixelCase {
    uint32_t source;
    uint8_t out8;
    uint16_t out15, out16;
};

// White, the top byte alone, pure channels, and two mixed colours whose low bits must drop.
constexpr PixelCase PIXEL_CASES[] = {
    {0x00FFFFFF, 0xFF, 0x7FFF, 0xFFFF}, {0xFF000000, 0x00, 0x0000, 0x0000},
    {0x00FF0000, 0xE0, 0x7C00, 0xF800}, {0x0000FF00, 0x18, 0x03E0, 0x07E0},
    {0x000000FF, 0x07, 0x001F, 0x001F}, {0x00123456, 0x02, 0x08CA, 0x11AA},
    {0xAAF0A050, 0xF2, 0x7A8A, 0xF50A}, {0x00070307, 0x00, 0x0000, 0x0000},
};

}  // namespace

// The buffer is sized for the widest depth, four bytes a pixel plus one guard byte. Each narrower
// depth checks its own end offset instead: n, 2n or 4n.
TEST(Conversion, EveryDepthMatchesTheTablePixelByPixel) {
    // Resets the headless platform, so the palette load that the 8-bit conversion triggers starts
    // from a clean count.
    headless_reset();
    std::vector<uint32_t> src;
    for (const PixelCase& c : PIXEL_CASES) src.push_back(c.source);
    const int32_t n = int32_t(src.size());
    // One guard byte past the end shows that nothing beyond count pixels is written.
    std::vector<uint8_t> out(n * 4 + 1, 0x5A);

    // With the eight cases, n is 8. 0xAAF0A050 gives 0xE0 | ((0xA0>>3)&0x18) | (0x50>>5) = 0xE0 |
    // 0x10 | 0x02 = 0xF2. The top byte plays no part.
    convert_to_8bpp(out.data(), src.data(), n);
    for (int32_t i = 0; i < n; i++) EXPECT_EQ(out[i], PIXEL_CASES[i].out8) << i;
    EXPECT_EQ(out[n], 0x5A);

    // Refilling before each depth means bytes left by the previous pass can't hide a pixel that
    // was never written.
    std::fill(out.begin(), out.end(), 0x5A);
    convert_to_15bpp(out.data(), src.data(), n);
    for (int32_t i = 0; i < n; i++) {
        uint16_t w;
        // memcpy reads the 16-bit word without an unaligned or aliasing load, in the host's byte
        // order.
        std::memcpy(&w, &out[2 * i], 2);
        EXPECT_EQ(w, PIXEL_CASES[i].out15) << i;
    }
    EXPECT_EQ(out[2 * n], 0x5A);

    std::fill(out.begin(), out.end(), 0x5A);
    convert_to_16bpp(out.data(), src.data(), n);
    for (int32_t i = 0; i < n; i++) {
        uint16_t w;
        std::memcpy(&w, &out[2 * i], 2);
        EXPECT_EQ(w, PIXEL_CASES[i].out16) << i;
    }
    EXPECT_EQ(out[2 * n], 0x5A);

    std::fill(out.begin(), out.end(), 0x5A);
    convert_to_32bpp(out.data(), src.data(), n);
    // 32 bits is a straight copy, so 0xFF000000 keeps its top byte in the output.
    EXPECT_EQ(std::memcmp(out.data(), src.data(), n * 4), 0);  // top byte copied too
    EXPECT_EQ(out[4 * n], 0x5A);
}

// At 24 bits each pixel becomes three bytes, low byte first: blue, green, red. The top byte is
// dropped.
TEST(Conversion, TwentyFourBitsWritesBlueGreenRedForEveryCount) {
    // Counts around the four-pixel step, so both the word loop and the tail are covered.
    std::vector<uint32_t> src;
    for (const PixelCase& c : PIXEL_CASES) src.push_back(c.source);
    for (int32_t n = 0; n <= int32_t(src.size()); n++) {
        // At n == 0 the buffer is just the guard byte, and nothing may touch it.
        std::vector<uint8_t> out(n * 3 + 1, 0x5A);
        convert_to_24bpp(out.data(), src.data(), n);
        for (int32_t i = 0; i < n; i++) {
            EXPECT_EQ(out[3 * i], uint8_t(src[i])) << n << ":" << i;
            EXPECT_EQ(out[3 * i + 1], uint8_t(src[i] >> 8)) << n << ":" << i;
            EXPECT_EQ(out[3 * i + 2], uint8_t(src[i] >> 16)) << n << ":" << i;
        }
        EXPECT_EQ(out[3 * n], 0x5A) << n;
    }
}

// The table holds 256 entries of three bytes. Entry i takes red from bits 7-5 times 8, green from
// bits 4-3 times 16, and blue from bits 2-0 times 8. So 181 (101 10 101) gives 5*8, 2*16, 5*8 =
// 40, 32, 40.
TEST(Conversion, EightBitsLoadsTheThreeThreeTwoPalette) {
    headless_reset();
    uint8_t table[768];
    palette_332_build(table);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[3 * 255], 56);  // the brightest entry is not white
    EXPECT_EQ(table[3 * 255 + 1], 48);
    EXPECT_EQ(table[3 * 255 + 2], 56);
    EXPECT_EQ(table[3 * 181], 40);  // 101 10 101
    EXPECT_EQ(table[3 * 181 + 1], 32);
    EXPECT_EQ(table[3 * 181 + 2], 40);

    // Converting a single pixel at 8 bits is enough to make the platform load the palette once.
    // The loaded palette must equal the built table.
    uint32_t src = 0x00FFFFFF;
    uint8_t out;
    convert_to_8bpp(&out, &src, 1);
    EXPECT_EQ(headless_palette_load_count(), 1);
    uint8_t loaded[768];
    plat_palette_get(loaded);
    EXPECT_EQ(std::memcmp(loaded, table, 768), 0);
}

TEST(Conversion, LongRunsMatchTheFormulaAtEveryOffset) {
    // Runs long enough for the wide steps, at lengths that leave every possible tail.
    headless_reset();
    std::vector<uint32_t> src(67);
    uint32_t x = 99;
    // A linear congruential sequence with seed 99 that wraps in uint32_t. Every byte varies, the
    // top one included.
    for (uint32_t& v : src) v = x = x * 1103515245 + 12345;
    for (int32_t n : {16, 17, 31, 47, 64, 67}) {
        // The buffer is not refilled between depths. The guards are checked at out[n], out[2n] and
        // out[3n], in order of growing output, so each one lies past everything written so far.
        std::vector<uint8_t> out(n * 4 + 4, 0x5A);
        convert_to_8bpp(out.data(), src.data(), n);
        for (int32_t i = 0; i < n; i++) {
            uint32_t r = src[i] >> 16 & 0xFF, g = src[i] >> 8 & 0xFF, b = src[i] & 0xFF;
            ASSERT_EQ(out[i], (r & 0xE0) | ((g >> 3) & 0x18) | (b >> 5)) << n << ":" << i;
        }
        ASSERT_EQ(out[n], 0x5A);

        convert_to_15bpp(out.data(), src.data(), n);
        for (int32_t i = 0; i < n; i++) {
            uint32_t r = src[i] >> 16 & 0xFF, g = src[i] >> 8 & 0xFF, b = src[i] & 0xFF;
            // The word is assembled low byte first, so the 15 and 16-bit outputs are
            // little-endian.
            ASSERT_EQ(out[2 * i] | out[2 * i + 1] << 8, int((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)))
                << n << ":" << i;
        }
        ASSERT_EQ(out[2 * n], 0x5A);

        convert_to_16bpp(out.data(), src.data(), n);
        for (int32_t i = 0; i < n; i++) {
            uint32_t r = src[i] >> 16 & 0xFF, g = src[i] >> 8 & 0xFF, b = src[i] & 0xFF;
            ASSERT_EQ(out[2 * i] | out[2 * i + 1] << 8, int((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)))
                << n << ":" << i;
        }
        ASSERT_EQ(out[2 * n], 0x5A);

        convert_to_24bpp(out.data(), src.data(), n);
        for (int32_t i = 0; i < n; i++) {
            ASSERT_EQ(out[3 * i], uint8_t(src[i])) << n << ":" << i;
            ASSERT_EQ(out[3 * i + 1], uint8_t(src[i] >> 8)) << n << ":" << i;
            ASSERT_EQ(out[3 * i + 2], uint8_t(src[i] >> 16)) << n << ":" << i;
        }
        ASSERT_EQ(out[3 * n], 0x5A);
    }
}
