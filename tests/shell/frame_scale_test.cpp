// Scaling the frame into the window: whole multiples are exact copies of each pixel, the rest
// of the fit is linear and blends only the seams between big pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/sdl/frame_scale.h"

namespace {

std::vector<uint32_t> noise(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (uint32_t& v : p) {
        seed = seed * 1664525u + 1013904223u;
        v = seed;  // the top byte too: it must not reach the output
    }
    return p;
}

std::vector<uint32_t> scaled(const std::vector<uint32_t>& src, int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    FrameScale scale;
    std::vector<uint32_t> out(size_t(dw) * size_t(dh), 0xDEADBEEF);
    frame_scale_run(scale, src.data(), sw, sh, sw, out.data(), dw, dh, dw);
    return out;
}

// The slow way: the picture scaled up by the whole factor, then sampled bilinearly at each
// output pixel's centre, in floating point.
double reference_channel(const std::vector<uint32_t>& src, int32_t sw, int32_t sh, int32_t dw, int32_t dh,
                         int32_t x, int32_t y, int shift) {
    const int32_t k = frame_scale_factor(sw, sh, dw, dh);
    const int32_t uw = sw * k, uh = sh * k;
    auto up = [&](int32_t ux, int32_t uy) { return double(src[size_t(uy / k) * sw + ux / k] >> shift & 0xFF); };
    auto place = [](int32_t i, int32_t up_size, int32_t out_size, int32_t* a, double* f) {
        double u = (i + 0.5) * up_size / out_size - 0.5;
        u = std::fmin(std::fmax(u, 0.0), up_size - 1.0);
        *a = int32_t(std::floor(u));
        *f = u - *a;
    };
    int32_t ax, ay;
    double fx, fy;
    place(x, uw, dw, &ax, &fx);
    place(y, uh, dh, &ay, &fy);
    const int32_t bx = std::min(ax + 1, uw - 1), by = std::min(ay + 1, uh - 1);
    double top = up(ax, ay) * (1 - fx) + up(bx, ay) * fx;
    double bottom = up(ax, by) * (1 - fx) + up(bx, by) * fx;
    return top * (1 - fy) + bottom * fy;
}

}  // namespace

TEST(FrameScale, FitKeepsTheAspectAndTheFactorIsWhatFits) {
    struct Case {
        int32_t sw, sh, ww, wh, fw, fh, factor;
    };
    const Case cases[] = {
        {320, 240, 1920, 1080, 1440, 1080, 4}, {320, 240, 1280, 1024, 1280, 960, 4},
        {1920, 1080, 1920, 1080, 1920, 1080, 1}, {1440, 1080, 1920, 1080, 1440, 1080, 1},
        {1920, 1080, 1024, 768, 1024, 576, 1},  // smaller than the frame: at least 1
        {64, 48, 1024, 768, 1024, 768, 16},
    };
    for (const Case& c : cases) {
        int32_t fw = 0, fh = 0;
        frame_scale_fit(c.sw, c.sh, c.ww, c.wh, &fw, &fh);
        EXPECT_EQ(fw, c.fw) << c.sw << "x" << c.sh << " in " << c.ww << "x" << c.wh;
        EXPECT_EQ(fh, c.fh) << c.sw << "x" << c.sh << " in " << c.ww << "x" << c.wh;
        EXPECT_EQ(frame_scale_factor(c.sw, c.sh, fw, fh), c.factor) << c.sw << " in " << c.ww;
    }
}

TEST(FrameScale, WholeMultiplesCopyEveryPixelExactly) {
    struct Case {
        int32_t sw, sh, dw, dh;
    };
    for (const Case& c : {Case{320, 240, 1280, 960}, Case{7, 5, 21, 15}, Case{6, 4, 6, 4}}) {
        std::vector<uint32_t> src = noise(c.sw, c.sh, 7);
        std::vector<uint32_t> out = scaled(src, c.sw, c.sh, c.dw, c.dh);
        const int32_t k = c.dw / c.sw;
        int32_t wrong = 0;
        for (int32_t y = 0; y < c.dh; y++)
            for (int32_t x = 0; x < c.dw; x++)
                wrong += out[size_t(y) * c.dw + x] != (src[size_t(y / k) * c.sw + x / k] & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
}

TEST(FrameScale, TheRestOfTheFitIsLinearOnTheBigPixels) {
    struct Case {
        int32_t sw, sh, dw, dh;
    };
    // Up past a whole multiple, a factor of 1 up and down, and odd sizes.
    for (const Case& c : {Case{32, 24, 144, 108}, Case{16, 12, 23, 17}, Case{40, 30, 17, 11},
                          Case{9, 7, 50, 31}}) {
        std::vector<uint32_t> src = noise(c.sw, c.sh, 11);
        std::vector<uint32_t> out = scaled(src, c.sw, c.sh, c.dw, c.dh);
        double worst = 0;
        for (int32_t y = 0; y < c.dh; y++)
            for (int32_t x = 0; x < c.dw; x++)
                for (int shift : {0, 8, 16, 24}) {
                    double want = shift == 24 ? 0 : reference_channel(src, c.sw, c.sh, c.dw, c.dh, x, y, shift);
                    double got = out[size_t(y) * c.dw + x] >> shift & 0xFF;
                    worst = std::fmax(worst, std::fabs(got - want));
                }
        // Weights in 1/256 and two roundings down.
        EXPECT_LE(worst, 3.0) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
}

TEST(FrameScale, OnlyTheSeamsBetweenBigPixelsAreBlended) {
    // Black and white columns, 320 x 240 on a 1920 x 1080 screen: 4x, then 1.125x. Every
    // output row is 320 runs of pure black and white, with at most two blended pixels
    // between runs (an output pixel spans 8/9 of an upscaled one).
    std::vector<uint32_t> src(320 * 240);
    for (int32_t i = 0; i < 320 * 240; i++) src[size_t(i)] = (i % 320) % 2 ? 0xFFFFFF : 0;
    std::vector<uint32_t> out = scaled(src, 320, 240, 1440, 1080);
    for (int32_t y : {0, 537, 1079}) {
        int32_t runs = 1, blended_in_a_row = 0, widest_seam = 0;
        uint32_t last_pure = out[size_t(y) * 1440];
        for (int32_t x = 0; x < 1440; x++) {
            uint32_t v = out[size_t(y) * 1440 + x];
            bool pure = v == 0 || v == 0xFFFFFF;
            if (pure && v != last_pure) runs++;
            if (pure) last_pure = v;
            blended_in_a_row = pure ? 0 : blended_in_a_row + 1;
            widest_seam = std::max(widest_seam, blended_in_a_row);
        }
        EXPECT_EQ(runs, 320) << y;
        EXPECT_LE(widest_seam, 2) << y;
    }
}
