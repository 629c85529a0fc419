/*
 * Checks the pixel operations against plain models: per-channel examples of the fade, additive and
 * invert rules, clipping at every kind of placement against a per-pixel loop, the fast row kernels
 * against their reference kernels, whole-word copy and fill, and resampling. `Picture` gives each
 * test an image over memory it owns. `fade_rule` and `add_rule` restate the rules one channel at a
 * time so that expected frames can be built independently of blit.h.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "resources/blit.h"
#include "resources/blit_rows.h"
#include "resources/memory.h"

// An image over a vector the test owns.
struct Picture {
    std::vector<uint32_t> words;
    Image image;
    // `image` points into `words`, so resizing `words` afterwards would leave the image on the old
    // storage.
    Picture(uint32_t w, uint32_t h, uint32_t fill = 0) : words(size_t(w) * h, fill) { image = image_wrap(w, h, words.data()); }
};

// Pixel values that make the per-channel cases meet: equal channels, extremes, keys.
static uint32_t tricky_pixel(std::mt19937& rng) {
    static const uint8_t values[] = {0, 1, 2, 50, 127, 128, 200, 254, 255};
    // One pixel in five is 0, the colour key that the keyed and fade operations skip.
    if (rng() % 5 == 0) return 0;
    uint32_t p = 0;
    // Each of the four bytes comes half the time from the edge values above and otherwise at
    // random.
    for (int c = 0; c < 4; c++) p |= uint32_t(rng() % 2 ? values[rng() % 9] : uint8_t(rng())) << (8 * c);
    return p;
}

static void fill_tricky(std::vector<uint32_t>& v, std::mt19937& rng) {
    for (uint32_t& p : v) p = tricky_pixel(rng);
}

// The rules straight from their statement, one channel at a time.
static uint32_t fade_rule(uint32_t s, uint32_t d, int level) {
    if (s == 0) return d;
    // The result keeps the source's top byte. Each channel moves from the source toward the
    // destination by at most `level` and never past it, e.g. 200 toward 50 with level 30 gives
    // max(170, 50) = 170.
    uint32_t r = s & 0xFF000000u;
    for (int c = 0; c < 3; c++) {
        int sc = (s >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
        int rc = sc > dc ? std::max(sc - level, dc) : sc < dc ? std::min(sc + level, dc) : sc;
        r |= uint32_t(rc) << (8 * c);
    }
    return r;
}

static uint32_t add_rule(uint32_t s, uint32_t d, const int level[3]) {
    // The top byte stays the destination's; each channel adds the part of the source above 255 -
    // level, capped at 255, e.g. s 200, d 100, level 100: 200 - 155 = 45, so 145.
    uint32_t r = d & 0xFF000000u;
    for (int c = 0; c < 3; c++) {
        int sc = (s >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
        r |= uint32_t(std::min(255, dc + std::max(0, sc - (255 - level[c])))) << (8 * c);
    }
    return r;
}

TEST(BlitRules, ChannelExamples) {
    struct Case {
        int s, d, level, r;
    } fades[] = {{200, 50, 30, 170}, {40, 100, 80, 100}, {100, 100, 50, 100}, {200, 50, 0, 200},
                 {200, 50, 255, 50}, {0, 255, 254, 254}, {255, 0, 255, 0}};
    for (const Case& c : fades) {
        // The source's top byte 0x7F and the destination's 0x01 differ, so the check shows the
        // result takes the source's.
        Picture src(1, 1, 0x7F000000u | uint32_t(c.s) * 0x010101u), dst(1, 1, 0x01000000u | uint32_t(c.d) * 0x010101u);
        image_blit_fade(0, 0, uint8_t(c.level), src.image, dst.image);
        EXPECT_EQ(dst.words[0], 0x7F000000u | uint32_t(c.r) * 0x010101u) << c.s << " " << c.d << " " << c.level;
    }
    Case adds[] = {{200, 100, 255, 255}, {200, 100, 0, 100}, {200, 100, 100, 145}, {0, 10, 255, 10}};
    for (const Case& c : adds) {
        // The destination is larger than the source because the additive blit leaves the last
        // column and row; 0x5A in the top byte must survive.
        Picture src(2, 2, uint32_t(c.s) * 0x010101u), dst(3, 3, 0x5A000000u | uint32_t(c.d) * 0x010101u);
        image_blit_add(0, 0, src.image, dst.image, uint8_t(c.level), uint8_t(c.level), uint8_t(c.level));
        EXPECT_EQ(dst.words[0], 0x5A000000u | uint32_t(c.r) * 0x010101u) << c.s << " " << c.d << " " << c.level;
    }
    // Levels per channel: blue, green, red.
    Picture src(1, 1, 0xC8C8C8), dst(2, 2, 0x000000);
    // Blue 255 adds all of 200 (0xC8), green 100 adds 200 - 155 = 45 (0x2D), red 0 adds nothing,
    // giving 0x00002DC8.
    image_blit_add(0, 0, src.image, dst.image, 255, 100, 0);
    EXPECT_EQ(dst.words[0], 0x0000'2DC8u);

    Picture inv(1, 1, 0x00102030), out(1, 1);
    // Every bit flips, the top byte too: 0x00102030 becomes 0xFFEFDFCF.
    pixels_invert(inv.words.data(), out.words.data(), 1);
    EXPECT_EQ(out.words[0], 0xFFEFDFCFu);
}

TEST(BlitRules, FadeMapLevelsFollowTheMap) {
    // Each pixel fades by its map byte plus the bias, clamped to 0..255. With bias 0, map 100
    // moves 200 toward 50 by 100, giving 0x64, and map 255 reaches 0x32.
    Picture src(3, 1, 0x00C8C8C8), map(3, 1), dst(3, 1, 0x00323232);
    map.words = {0, 100, 255};
    struct Case {
        int bias;
        uint32_t r[3];
    } cases[] = {
        {-255, {0xC8C8C8, 0xC8C8C8, 0xC8C8C8}},  // a keyed blit
        {0, {0xC8C8C8, 0x646464, 0x323232}},     // map 0 shows the source fully
        {255, {0x323232, 0x323232, 0x323232}},   // no colour changes
        {INT_MAX, {0x323232, 0x323232, 0x323232}},
        {INT_MIN, {0xC8C8C8, 0xC8C8C8, 0xC8C8C8}},
    };
    for (const Case& c : cases) {
        std::fill(dst.words.begin(), dst.words.end(), 0x00323232u);
        // The extreme biases must behave as -255 and 255 do.
        image_blit_fade_map(0, 0, c.bias, src.image, map.image, dst.image);
        for (int i = 0; i < 3; i++) EXPECT_EQ(dst.words[size_t(i)], c.r[i]) << c.bias << " pixel " << i;
    }
}

TEST(BlitClip, KeyedExampleIntoAWrappedFrame) {
    Picture src(100, 2), dst(50, 2, 0xEEEEEE);
    for (uint32_t i = 0; i < 200; i++) src.words[i] = 1000 + i;
    // The source is 100 pixels a row and the destination 50, so destination column c reads source
    // column c + 10 of the same row.
    image_blit_keyed(-10, 0, src.image, dst.image);
    for (uint32_t row = 0; row < 2; row++)
        for (uint32_t col = 0; col < 50; col++) EXPECT_EQ(dst.words[row * 50 + col], 1000 + row * 100 + col + 10);
}

// Every operation at every kind of placement equals the rule applied to each source pixel
// whose place lies inside the destination (for the additive blit, inside all but the last
// column and row).
TEST(BlitClip, PlacementsMatchThePerPixelModel) {
    std::mt19937 rng(11);
    Picture src(7, 5), map(7, 5), background(20, 12);
    fill_tricky(src.words, rng);
    fill_tricky(background.words, rng);
    for (uint32_t& m : map.words) m = rng();
    const int add_levels[3] = {10, 128, 250};
    struct Place {
        int x, y;
    } places[] = {{0, 0},   {3, 2},   {-3, -2}, {16, 9},      {-6, 10},     {19, 11},  {13, 7},
                  {-7, 0},  {0, -5},  {20, 0},  {0, 12},      {-100, -100}, {14, -4},  {INT_MIN, 0},
                  {0, INT_MAX}, {INT_MAX, INT_MAX}, {-1, 11}};
    for (Place p : places) {
        for (int op = 0; op < 4; op++) {
            Picture got(20, 12), want(20, 12);
            // Both frames start from the same background, so pixels outside the placement must be
            // left unchanged too.
            got.words = want.words = background.words;
            // The additive blit's model stops one column and one row short, at 19 by 11.
            const int limit_w = op == 3 ? 19 : 20, limit_h = op == 3 ? 11 : 12;
            const int level = 30, bias = -20;
            for (int j = 0; j < 5; j++) {
                for (int i = 0; i < 7; i++) {
                    // Placements near INT_MAX are summed in 64 bits so the model itself cannot
                    // overflow.
                    int64_t dx = int64_t(p.x) + i, dy = int64_t(p.y) + j;
                    if (dx < 0 || dy < 0 || dx >= limit_w || dy >= limit_h) continue;
                    uint32_t s = src.words[size_t(j * 7 + i)];
                    uint32_t& d = want.words[size_t(dy * 20 + dx)];
                    int map_level = std::clamp(int(map.words[size_t(j * 7 + i)] & 0xFF) + bias, 0, 255);
                    d = op == 0 ? (s ? s : d)
                        : op == 1 ? fade_rule(s, d, level)
                        : op == 2 ? fade_rule(s, d, map_level)
                                  : add_rule(s, d, add_levels);
                }
            }
            switch (op) {
                case 0: image_blit_keyed(p.x, p.y, src.image, got.image); break;
                case 1: image_blit_fade(p.x, p.y, uint8_t(level), src.image, got.image); break;
                case 2: image_blit_fade_map(p.x, p.y, bias, src.image, map.image, got.image); break;
                case 3: image_blit_add(p.x, p.y, src.image, got.image, 10, 128, 250); break;
            }
            EXPECT_EQ(got.words, want.words) << "op " << op << " at " << p.x << "," << p.y;
        }
    }
    // A destination-sized additive blit leaves the last column and row.
    Picture white(20, 12, 0xFFFFFF), black(20, 12, 0);
    // A white image the size of the destination fills columns 0..18 of rows 0..10; column 19 and
    // row 11 stay black.
    image_blit_add(0, 0, white.image, black.image, 255, 255, 255);
    EXPECT_EQ(black.words[18], 0xFFFFFFu);
    EXPECT_EQ(black.words[19], 0u);
    EXPECT_EQ(black.words[11 * 20], 0u);
}

// The fast row kernels give the reference's bits for every length and alignment.
TEST(BlitRows, FastKernelsMatchTheReference) {
    std::mt19937 rng(3);
    std::vector<uint32_t> s(64), m(64), d(64), a(64), b(64);
    for (int trial = 0; trial < 400; trial++) {
        fill_tricky(s, rng);
        fill_tricky(d, rng);
        for (uint32_t& x : m) x = rng();
        // `start` from 0 to 3 shifts the alignment, and `n` from 0 to 41 includes the empty row.
        const uint32_t start = rng() % 4, n = rng() % 42;
        // Every third trial uses level 0 or 255, the ends of the range.
        const uint32_t level = trial % 3 == 0 ? uint32_t(rng() % 2) * 255 : rng() % 256;
        const int32_t bias = int32_t(rng() % 513) - 256;
        const uint32_t levels = rng() & 0xFFFFFF;
        auto check = [&](const char* what, auto&& fast, auto&& reference) {
            // Whole vectors are compared, so a kernel that writes past its `n` words also fails;
            // start + n is at most 44 of 64.
            std::copy(d.begin(), d.end(), a.begin());
            std::copy(d.begin(), d.end(), b.begin());
            fast(a.data() + start);
            reference(b.data() + start);
            ASSERT_EQ(a, b) << what << " n=" << n << " start=" << start;
        };
        const uint32_t* sp = s.data() + start;
        const uint32_t* mp = m.data() + start;
        check("keyed", [&](uint32_t* o) { blit_row_keyed(sp, o, n); }, [&](uint32_t* o) { blit_row_keyed_reference(sp, o, n); });
        check("fade", [&](uint32_t* o) { blit_row_fade(sp, o, n, level); },
              [&](uint32_t* o) { blit_row_fade_reference(sp, o, n, level); });
        check("fade_map", [&](uint32_t* o) { blit_row_fade_map(sp, mp, o, n, bias); },
              [&](uint32_t* o) { blit_row_fade_map_reference(sp, mp, o, n, bias); });
        check("add", [&](uint32_t* o) { blit_row_add(sp, o, n, levels); },
              [&](uint32_t* o) { blit_row_add_reference(sp, o, n, levels); });
        check("invert", [&](uint32_t* o) { blit_row_invert(sp, o, n); },
              [&](uint32_t* o) { blit_row_invert_reference(sp, o, n); });
    }
}

TEST(BlitWords, CopyAndFillTouchWholeWords) {
    uint32_t src[3] = {1, 2, 3}, dst[3] = {9, 9, 9};
    // 10 bytes cover two whole words; the third word is left as it was.
    pixels_copy(dst, src, 10);
    EXPECT_EQ(dst[0], 1u);
    EXPECT_EQ(dst[1], 2u);
    EXPECT_EQ(dst[2], 9u);
    pixels_fill(dst, 0xABCDEF, 10);
    EXPECT_EQ(dst[1], 0xABCDEFu);
    EXPECT_EQ(dst[2], 9u);
}

TEST(Resample, SizesAndNearestPixels) {
    Picture screen(800, 600), same(640, 480);
    Image image = image_create(320, 240);
    // The screen is 800 wide against a reference of 640, a factor of 1.25, so 320 by 240 becomes
    // 400 by 300.
    image_resample(image, screen.image, 640, 480);
    EXPECT_EQ(image.width, 400u);
    EXPECT_EQ(image.height, 300u);
    EXPECT_EQ(image.pixels, image.pixel_block);
    mm_free(image.pixel_block);

    // Twice the size: each pixel doubled both ways; the old block goes back.
    image = image_create(2, 2);
    for (uint32_t i = 0; i < 4; i++) image.pixels[i] = i + 1;
    uint32_t* old = image.pixel_block;
    // A reference of 320 against 640 is a factor of 2, so each pixel becomes a 2 by 2 block.
    image_resample(image, same.image, 320, 240);
    const uint32_t doubled[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    ASSERT_EQ(image.width, 4u);
    EXPECT_TRUE(std::equal(doubled, doubled + 16, image.pixels));
    bool old_recorded = false;
    // The old block must no longer be listed in `mm_table` once the new one replaces it.
    for (int32_t i = 0; i < mm_table.entry_count; i++) old_recorded |= mm_table.entries[i].block == old;
    EXPECT_FALSE(old_recorded);

    // Reference size equal to the design size: same picture in new memory.
    uint32_t* before = image.pixel_block;
    // At a factor of 1 the picture is still copied into a newly allocated block.
    image_resample(image, same.image, 640, 480);
    EXPECT_NE(image.pixel_block, before);
    EXPECT_TRUE(std::equal(doubled, doubled + 16, image.pixels));
    mm_free(image.pixel_block);
}
