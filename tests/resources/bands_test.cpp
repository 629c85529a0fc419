// The band workers: every row is drawn once, in strips of nearly equal height, and every
// 2D operation gives the same bits in bands as in one piece, for heights that the thread
// count does not divide, one-row bands and more threads than rows.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "resources/bands.h"
#include "resources/blit.h"
#include "resources/frame_pass.h"

namespace {

// Starts the pool with `threads` for the scope, then goes back to one thread.
struct Threads {
    explicit Threads(int32_t threads) { bands_start(threads); }
    ~Threads() { bands_start(1); }
};

TEST(Bands, EveryRowIsDrawnOnceInStripsOfNearlyEqualHeight) {
    for (int32_t threads : {1, 2, 3, 7, 16})
        for (int32_t rows : {1, 3, 13, 1000}) {
            Threads pool(threads);
            EXPECT_EQ(band_count, threads);
            std::vector<std::atomic<int32_t>> visits(static_cast<size_t>(rows));
            std::vector<std::thread::id> ids(static_cast<size_t>(rows));
            std::atomic<int32_t> calls{0}, shortest{rows}, tallest{0};
            bands_for(rows, [&](int32_t first, int32_t end) {
                calls++;
                shortest = std::min(shortest.load(), end - first);
                tallest = std::max(tallest.load(), end - first);
                for (int32_t y = first; y < end; ++y) {
                    visits[size_t(y)]++;
                    ids[size_t(y)] = std::this_thread::get_id();
                }
                // An operation inside a band runs there in one piece.
                int32_t inner = 0;
                bands_for(4, [&](int32_t a, int32_t b) { inner += b - a; });
                EXPECT_EQ(inner, 4);
            });
            for (auto& v : visits) EXPECT_EQ(v.load(), 1);
            // One strip for one thread; otherwise a few per thread, never an empty one.
            const int32_t strips = threads == 1 ? 1 : std::min(rows, 4 * threads);
            EXPECT_EQ(calls.load(), strips) << threads << " threads, " << rows << " rows";
            EXPECT_LE(tallest - shortest, 1);
            EXPECT_LE(std::set<std::thread::id>(ids.begin(), ids.end()).size(), size_t(std::min(rows, threads)));
        }
}

// Frames of every 2D operation drawn with `threads`, as one vector per operation.
std::vector<std::vector<uint32_t>> draw_operations(int32_t threads, uint32_t w, uint32_t h) {
    Threads pool(threads);
    std::mt19937 rng(w * 31 + h);
    auto picture = [&](uint32_t pw, uint32_t ph) {
        std::vector<uint32_t> v(size_t(pw) * ph);
        for (uint32_t& p : v) p = rng() % 4 ? rng() : 0;  // some colour keys
        return v;
    };
    std::vector<uint32_t> background = picture(w, h), src = picture(w, h + 3), map = picture(w, h + 3);
    const Image s = image_wrap(w, h + 3, src.data()), m = image_wrap(w, h + 3, map.data());
    std::vector<std::vector<uint32_t>> out;
    auto op = [&](auto draw) {
        std::vector<uint32_t> frame = background;
        draw(image_wrap(w, h, frame.data()), frame.data());
        out.push_back(frame);
    };
    const uint32_t bytes = w * h * 4;
    op([&](Image, uint32_t* f) { pixels_copy(f, src.data(), bytes); });
    op([&](Image, uint32_t* f) { pixels_fill(f, 0x123456, bytes); });
    op([&](Image, uint32_t* f) { pixels_invert(src.data(), f, w * h); });
    op([&](Image d, uint32_t*) { image_blit_keyed(-3, -2, s, d); });
    op([&](Image d, uint32_t*) { image_blit_fade(5, 1, 77, s, d); });
    op([&](Image d, uint32_t*) { image_blit_fade_map(-1, 0, -30, s, m, d); });
    op([&](Image d, uint32_t*) { image_blit_add(2, -1, s, d, 10, 200, 90); });
    op([&](Image d, uint32_t*) { image_blit_keyed(1, 2, d, d); });  // onto itself, rows shifted
    return out;
}

TEST(Bands, TwoDimensionalOperationsGiveTheSameBitsForAnyThreadCount) {
    // Wide enough that every operation is worth the workers (BANDS_MIN_ITEMS pixels).
    const std::pair<uint32_t, uint32_t> sizes[] = {{17000, 1}, {4100, 5}, {1300, 13}, {701, 37}};
    for (auto [w, h] : sizes) {
        const auto one = draw_operations(1, w, h);
        for (int32_t threads : {2, 3, 7, 16}) {
            const auto banded = draw_operations(threads, w, h);
            for (size_t i = 0; i < one.size(); ++i)
                EXPECT_TRUE(banded[i] == one[i]) << "operation " << i << " at " << w << "x" << h << ", " << threads
                                                 << " threads";
        }
    }
}

// A chain of operations where each reads what the one before wrote, drawn with `threads`,
// inside a frame pass or not. Between the kept ones: work in bands of its own (the pass
// must run what it keeps first), a blit too small for the workers, an operation over
// another number of rows, blits from a source the pass writes whose rows are not the
// destination's, and work run with what the pass keeps (as the scene's fill).
std::vector<uint32_t> draw_chain(int32_t threads, uint32_t w, uint32_t h, bool in_pass) {
    Threads pool(threads);
    std::mt19937 rng(w * 7 + h);
    std::vector<uint32_t> frame(size_t(w) * h), negative(frame.size()), src(frame.size()), tall(size_t(w) * (h + 1));
    for (uint32_t& p : src) p = rng() % 4 ? rng() : 0;
    const Image f = image_wrap(w, h, frame.data()), n = image_wrap(w, h, negative.data()),
                s = image_wrap(w, h, src.data()), t = image_wrap(w, h + 1, tall.data());
    const Image dot = image_wrap(3, 2, src.data());
    const uint32_t bytes = w * h * 4;
    if (in_pass) frame_pass_begin(int32_t(h), w);
    pixels_fill(frame.data(), 0x203040, bytes);
    image_blit_keyed(1, -1, s, f);
    bands_for(int32_t(h), [&](int32_t first, int32_t end) {
        for (size_t i = size_t(first) * w; i < size_t(end) * w; ++i) frame[i] += 0x010101;
    });
    image_blit_add(2, 1, dot, f, 255, 128, 0);
    pixels_invert(frame.data(), negative.data(), w * h);
    image_blit_fade(0, 0, 90, n, f);
    // From a source that kept operations write, rows above and below its own.
    image_blit_fade(1, -2, 60, n, f);
    image_blit_add(0, 2, n, f, 40, 0, 200);
    image_blit_keyed(0, 0, f, t);  // another height: at once, after the kept ones
    uint32_t* pixels = frame.data();
    frame_rows(int32_t(h), [=](int32_t first, int32_t end) {
        for (size_t i = size_t(first) * w; i < size_t(end) * w; ++i) pixels[i] ^= 0x00FF00;
    });
    std::pair<uint32_t*, uint32_t> rows_of_frame{frame.data(), w};
    frame_pass_run_with(
        int32_t(h), w,
        [](void* context, int32_t first, int32_t end) {
            auto& c = *static_cast<std::pair<uint32_t*, uint32_t>*>(context);
            for (size_t i = size_t(first) * c.second; i < size_t(end) * c.second; ++i) c.first[i] = c.first[i] * 3 + 1;
        },
        &rows_of_frame);
    image_blit_fade(-2, 3, 10, s, f);
    if (in_pass) frame_pass_end();
    frame.insert(frame.end(), tall.begin(), tall.end());
    return frame;
}

TEST(Bands, AFramePassDrawsTheSameBitsAsEachOperationInTurn) {
    // 40000 words a row: strips of one row; 37 rows: not a multiple of any thread count.
    const std::pair<uint32_t, uint32_t> sizes[] = {{17000, 1}, {40000, 5}, {701, 37}, {64, 300}};
    for (auto [w, h] : sizes) {
        const auto reference = draw_chain(1, w, h, false);
        for (int32_t threads : {1, 2, 3, 7})
            EXPECT_TRUE(draw_chain(threads, w, h, true) == reference) << w << "x" << h << ", " << threads << " threads";
    }
}

}  // namespace
