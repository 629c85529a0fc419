// The thread pool and the frame list: every row is drawn once, in strips of nearly equal
// height; a recorded frame gives the same bits as each command drawn in turn, for heights
// that the thread count does not divide, one-row strips and more threads than rows; and
// the one decision about sharing strips, row by row of its rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "resources/blit.h"
#include "resources/frame_list.h"
#include "resources/memory.h"
#include "resources/thread_pool.h"

namespace {

// Starts the pool with `threads` for the scope, then goes back to one thread.
struct Threads {
    explicit Threads(int32_t threads) { pool_start(threads); }
    ~Threads() { pool_start(1); }
};

// Records between construction and destruction, as the driver does between init and
// shutdown.
struct OpenFrame {
    explicit OpenFrame(uint32_t row_words) { frame_list_open(row_words); }
    ~OpenFrame() { frame_list_close(); }
};

TEST(ThreadPool, EveryRowIsDrawnOnceInStripsOfNearlyEqualHeight) {
    for (int32_t threads : {1, 2, 3, 7, 16})
        for (int32_t rows : {1, 3, 13, 1000}) {
            Threads pool(threads);
            EXPECT_EQ(pool_threads, threads);
            struct Seen {
                std::vector<std::atomic<int32_t>> visits;
                std::vector<std::thread::id> ids;
                std::atomic<int32_t> calls{0}, shortest{INT32_MAX}, tallest{0}, inner{0};
            } seen{std::vector<std::atomic<int32_t>>(size_t(rows)), std::vector<std::thread::id>(size_t(rows))};
            pool_run(rows, pool_strips(), [](void* context, int32_t first, int32_t end) {
                Seen& s = *static_cast<Seen*>(context);
                s.calls++;
                s.shortest = std::min(s.shortest.load(), end - first);
                s.tallest = std::max(s.tallest.load(), end - first);
                for (int32_t y = first; y < end; ++y) {
                    s.visits[size_t(y)]++;
                    s.ids[size_t(y)] = std::this_thread::get_id();
                }
                // Work inside a strip runs there in one piece.
                pool_run(4, 4, [](void* c, int32_t a, int32_t b) { *static_cast<std::atomic<int32_t>*>(c) += b - a; },
                         &s.inner);
            }, &seen);
            for (auto& v : seen.visits) EXPECT_EQ(v.load(), 1);
            // One strip for one thread; otherwise a few per thread, never an empty one.
            const int32_t strips = threads == 1 ? 1 : std::min(rows, 4 * threads);
            EXPECT_EQ(seen.calls.load(), strips) << threads << " threads, " << rows << " rows";
            EXPECT_EQ(seen.inner.load(), 4 * strips);
            EXPECT_LE(seen.tallest - seen.shortest, 1);
            EXPECT_LE(std::set<std::thread::id>(seen.ids.begin(), seen.ids.end()).size(),
                      size_t(std::min(rows, threads)));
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

TEST(FrameList, TwoDimensionalOperationsGiveTheSameBitsForAnyThreadCount) {
    // Wide enough that every operation is worth the workers.
    const std::pair<uint32_t, uint32_t> sizes[] = {{17000, 1}, {4100, 5}, {1300, 13}, {701, 37}};
    for (auto [w, h] : sizes) {
        const auto one = draw_operations(1, w, h);
        for (int32_t threads : {2, 3, 7, 16}) {
            const auto stripped = draw_operations(threads, w, h);
            for (size_t i = 0; i < one.size(); ++i)
                EXPECT_TRUE(stripped[i] == one[i]) << "operation " << i << " at " << w << "x" << h << ", " << threads
                                                   << " threads";
        }
    }
}

// Work over rows of a frame of `width` pixels: every pixel times 3 plus 1, as the scene's
// fill, which reads and writes only its own rows.
struct RowsOfFrame {
    uint32_t* pixels;
    uint32_t width;
};
FrameCommand rows_command(RowsOfFrame* frame, int32_t rows) {
    FrameCommand c{};
    c.kind = FRAME_ROWS;
    c.end_row = rows;
    c.row_words = c.last_row_words = frame->width;
    c.work = [](void* context, int32_t first, int32_t end) {
        auto& f = *static_cast<RowsOfFrame*>(context);
        for (size_t i = size_t(first) * f.width; i < size_t(end) * f.width; ++i) f.pixels[i] = f.pixels[i] * 3 + 1;
    };
    c.context = frame;
    c.access[0] = frame_access(uintptr_t(frame->pixels), frame->width * 4, 0, 0, rows, frame->width * 4, true);
    c.access_count = 1;
    return c;
}

// A chain of commands where each reads what the one before wrote, drawn with `threads`,
// recorded in an open frame or each at once. Between them: blits from a source the list
// writes whose rows are not the destination's, onto itself with rows shifted, onto a
// target of another height, a word run that ends mid-row, work over rows (as the scene's
// fill), and a block freed while a command still reads it.
std::vector<uint32_t> draw_chain(int32_t threads, uint32_t w, uint32_t h, bool recorded) {
    Threads pool(threads);
    std::mt19937 rng(w * 7 + h);
    std::vector<uint32_t> frame(size_t(w) * h), negative(frame.size()), src(frame.size()), tall(size_t(w) * (h + 1));
    for (uint32_t& p : src) p = rng() % 4 ? rng() : 0;
    const Image f = image_wrap(w, h, frame.data()), n = image_wrap(w, h, negative.data()),
                s = image_wrap(w, h, src.data()), t = image_wrap(w, h + 1, tall.data());
    const Image dot = image_wrap(3, 2, src.data());
    const uint32_t bytes = w * h * 4;
    if (recorded) frame_list_open(w);
    pixels_fill(frame.data(), 0x203040, bytes);
    image_blit_keyed(1, -1, s, f);
    RowsOfFrame rows_of_frame{frame.data(), w};
    frame_submit(rows_command(&rows_of_frame, int32_t(h)));
    image_blit_add(2, 1, dot, f, 255, 128, 0);
    pixels_invert(frame.data(), negative.data(), w * h);
    image_blit_fade(0, 0, 90, n, f);
    // From a source that recorded commands write, rows above and below its own.
    image_blit_fade(1, -2, 60, n, f);
    image_blit_add(0, 2, n, f, 40, 0, 200);
    image_blit_keyed(0, 0, f, t);  // another height
    image_blit_fade(2, 1, 30, f, f);  // onto itself, rows shifted
    pixels_fill(tall.data() + 1, 0x0F0F0F, bytes - 4);  // ends mid-row
    uint32_t* block = static_cast<uint32_t*>(mm_alloc(bytes));
    pixels_copy(block, frame.data(), bytes);
    pixels_fill(frame.data(), 0, bytes / 2);
    image_blit_fade(-2, 3, 10, image_wrap(w, h, block), f);
    mm_free(block);
    frame_submit(rows_command(&rows_of_frame, int32_t(h)));
    if (recorded) frame_end();
    image_blit_fade(-2, 3, 10, s, f);
    if (recorded) frame_list_close();
    frame.insert(frame.end(), tall.begin(), tall.end());
    return frame;
}

TEST(FrameList, ARecordedFrameDrawsTheSameBitsAsEachCommandInTurn) {
    // 40000 words a row: strips of one row; 37 rows: not a multiple of any thread count.
    const std::pair<uint32_t, uint32_t> sizes[] = {{17000, 1}, {40000, 5}, {701, 37}, {64, 300}};
    for (auto [w, h] : sizes) {
        const auto reference = draw_chain(1, w, h, false);
        for (int32_t threads : {1, 2, 3, 7})
            EXPECT_TRUE(draw_chain(threads, w, h, true) == reference) << w << "x" << h << ", " << threads << " threads";
    }
}

// Rows [first, end) of a buffer of `width` pixels a row, read at `offset` rows from the
// target's (a source drawn at another height).
FrameAccess rows_of(const std::vector<uint32_t>& buffer, uint32_t width, int32_t first, int32_t end, bool writes,
                    int32_t offset = 0) {
    const uintptr_t stride = uintptr_t(width) * 4;
    return frame_access(uintptr_t(buffer.data()) + uintptr_t(intptr_t(offset)) * stride, stride, 0, first, end,
                        width * 4, writes);
}
// Columns [first_column, end_column) of rows [0, 8) of a buffer of 16 pixels a row.
FrameAccess columns_of(const std::vector<uint32_t>& buffer, uint32_t first_column, uint32_t end_column, bool writes) {
    return frame_access(uintptr_t(buffer.data()), 16 * 4, first_column * 4, 0, 8, (end_column - first_column) * 4,
                        writes);
}

FrameCommand command_of(std::initializer_list<FrameAccess> accesses) {
    FrameCommand c{};
    c.kind = FRAME_COPY;
    c.end_row = 8;
    c.row_words = c.last_row_words = 16;
    for (const FrameAccess& a : accesses) c.access[c.access_count++] = a;
    return c;
}

TEST(FrameList, OneDecisionFromTheDeclaredReadsAndWrites) {
    struct Row {
        const char* rule;
        std::vector<FrameAccess> recorded;
        FrameCommand command;
        FrameStep expected;
    };
    // Buffers of 8 rows of 16 pixels; `both` holds two of them, one right after the other,
    // which touch but do not overlap.
    const std::vector<uint32_t> frame(8 * 16), layer(8 * 16), next(8 * 16), both(16 * 16);
    const FrameAccess top = rows_of(both, 16, 0, 8, true), bottom = rows_of(both, 16, 0, 8, true, 8);
    const Row rows[] = {
        {"nothing recorded", {}, command_of({rows_of(frame, 16, 0, 8, true), rows_of(layer, 16, 0, 8, false)}),
         FrameStep::JOIN},
        {"a source written earlier, read at the same rows", {rows_of(layer, 16, 0, 8, true)},
         command_of({rows_of(frame, 16, 0, 8, true), rows_of(layer, 16, 0, 8, false)}), FrameStep::JOIN},
        {"a source written earlier, read rows shifted", {rows_of(layer, 16, 0, 8, true)},
         command_of({rows_of(frame, 16, 2, 8, true), rows_of(layer, 16, 2, 8, false, -2)}), FrameStep::RUN_FIRST},
        {"a target written earlier at another width", {rows_of(frame, 16, 0, 8, true)},
         command_of({rows_of(frame, 32, 0, 4, true)}), FrameStep::RUN_FIRST},
        {"a target written over rows a recorded command reads shifted",
         {rows_of(next, 16, 0, 6, true), rows_of(frame, 16, 0, 6, false, 2)},
         command_of({rows_of(frame, 16, 0, 8, true)}), FrameStep::RUN_FIRST},
        {"reads only, at other rows", {rows_of(next, 16, 0, 6, true), rows_of(layer, 16, 0, 6, false, 2)},
         command_of({rows_of(frame, 16, 0, 8, true), rows_of(layer, 16, 0, 8, false)}), FrameStep::JOIN},
        {"other buffers, side by side in memory", {top}, command_of({bottom}), FrameStep::JOIN},
        {"sprites at other columns of the same rows", {columns_of(frame, 0, 5, true), columns_of(layer, 0, 5, false)},
         command_of({columns_of(frame, 9, 16, true), columns_of(layer, 2, 9, false)}), FrameStep::JOIN},
        {"the same rows read from another column", {columns_of(layer, 0, 16, true)},
         command_of({columns_of(frame, 0, 14, true), columns_of(layer, 2, 16, false)}), FrameStep::JOIN},
        {"a blit onto itself, rows shifted", {},
         command_of({rows_of(frame, 16, 1, 8, true), rows_of(frame, 16, 1, 8, false, -1)}), FrameStep::ALONE},
        {"onto itself at the same rows", {},
         command_of({rows_of(frame, 16, 0, 8, true), rows_of(frame, 16, 0, 8, false)}), FrameStep::JOIN},
    };
    for (const Row& row : rows)
        EXPECT_EQ(int(frame_decide(row.recorded.data(), int32_t(row.recorded.size()), row.command)), int(row.expected))
            << row.rule;
}

TEST(FrameList, WhatReadsOrFreesPixelsOutsideTheListFirstDrawsWhatIsRecorded) {
    const uint32_t w = 64, h = 8, bytes = w * h * 4;
    std::vector<uint32_t> frame(w * h, 1);
    OpenFrame open(w);
    pixels_fill(frame.data(), 0x445566, bytes);
    EXPECT_EQ(frame[0], 1u) << "recorded, not drawn yet";
    frame_run();
    EXPECT_EQ(frame[0], 0x445566u);

    // Freeing a block that a recorded command reads.
    uint32_t* block = static_cast<uint32_t*>(mm_alloc(bytes));
    pixels_fill(block, 0x778899, bytes);
    pixels_copy(frame.data(), block, bytes);
    mm_free(block);
    EXPECT_EQ(frame[w * h - 1], 0x778899u);

    // Scaling a picture that a recorded command draws.
    Image picture = image_create(w, h);
    pixels_fill(picture.pixels, 0xABCDEF, bytes);
    image_resample(picture, image_wrap(2 * w, 2 * h, frame.data()), int32_t(w), int32_t(h));
    EXPECT_EQ(picture.pixels[0], 0xABCDEFu);
    mm_free(picture.pixel_block);
}

TEST(FrameList, TheFrameLogWritesOneFrameWithWhatEachCommandReadsAndWrites) {
    const uint32_t w = 32, h = 4;
    std::vector<uint32_t> frame(w * h), picture(w * h, 5);
    setenv("VIRR_FRAME_LOG", "2", 1);
    testing::internal::CaptureStderr();
    {
        OpenFrame open(w);
        RowsOfFrame rows_of_frame{frame.data(), w};
        for (int32_t i = 0; i < 3; ++i) {
            pixels_fill(frame.data(), uint32_t(i), w * h * 4);  // a frame without a scene is not counted
            frame_end();
            image_blit_fade(0, 1, uint8_t(40 + i), image_wrap(w, h, picture.data()), image_wrap(w, h, frame.data()));
            frame_submit(rows_command(&rows_of_frame, int32_t(h)));
            image_blit_keyed(0, 1, image_wrap(w, h, frame.data()), image_wrap(w, h, frame.data()));
            frame_end();
        }
    }
    const std::string log = testing::internal::GetCapturedStderr();
    unsetenv("VIRR_FRAME_LOG");
    EXPECT_NE(log.find("frame 2 that draws a scene"), std::string::npos) << log;
    EXPECT_NE(log.find("fade, rows 1 to 3, 32 pixels a row, level 41"), std::string::npos) << log;
    EXPECT_EQ(log.find("level 40"), std::string::npos) << "only the one frame";
    EXPECT_NE(log.find("scene fill"), std::string::npos);
    EXPECT_NE(log.find("writes"), std::string::npos);
    EXPECT_NE(log.find("reads"), std::string::npos);
    EXPECT_NE(log.find("joins the strips"), std::string::npos);
    EXPECT_NE(log.find("drawn whole on this thread"), std::string::npos);
}

}  // namespace
