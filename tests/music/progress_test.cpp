#include <gtest/gtest.h>

#include <cmath>

#include "demo/progress.h"
#include "mp3_fixture.h"

namespace {

uint32_t pixel(int x, int y) { return fixture_picture[static_cast<size_t>(y) * 640 + x]; }

TEST(ProgressBar, RedrawsOnlyAfterGrowingFourPoints) {
    fixture_loading_screen(640, 480);
    for (float p : {5.0f, 7.0f, 10.0f, 13.0f, 16.0f, 95.5f, 97.0f, 100.0f}) load_progress_bar(p);
    EXPECT_EQ(present_log.load_bar, (std::vector<int32_t>{5, 10, 16, 95, 100}));
    EXPECT_EQ(load_progress_bar_drawn, 100);
    EXPECT_EQ(progress_bar_drawn, 0);  // each bar keeps its own count
}

// The decoder's shares come in uneven steps; a bar last drawn at 97 still reaches the edge.
TEST(ProgressBar, TheFullBarAlwaysDrawsOnce) {
    fixture_loading_screen(640, 480);
    for (float p : {2.0f, 4.5f, 97.5f, 99.0f, 100.0f, 100.0f}) progress_bar(p);
    EXPECT_EQ(present_log.bar, (std::vector<int32_t>{4, 97, 100}));
    EXPECT_EQ(pixel(639, 0), 0xFFu);
}

TEST(ProgressBar, HalfWayColoursTheLeftHalfOfItsBandInBlueOnly) {
    fixture_loading_screen(640, 480);
    for (uint32_t& p : fixture_picture) p = 0x00336600;
    progress_bar(50.0f);
    load_progress_bar(25.0f);
    const int band = 480 / 24;
    ASSERT_EQ(present_log.bar.size(), 2u);
    for (int y = 0; y < 3 * band; ++y) {
        const int columns = y < band ? 320 : y < 2 * band ? 160 : 0;
        for (int x : {0, 159, 160, 319, 320, 639}) {
            const uint32_t want = x < columns ? 0x003366FFu : 0x00336600u;
            ASSERT_EQ(pixel(x, y), want) << "x " << x << " y " << y;
        }
    }
}

TEST(ProgressBar, AlreadyBluePictureShowsNoChange) {
    fixture_loading_screen(640, 480);
    for (uint32_t& p : fixture_picture) p = 0x000000FF;
    progress_bar(100.0f);
    for (uint32_t p : fixture_picture) ASSERT_EQ(p, 0x000000FFu);
}

TEST(ProgressBar, NeverPassesTheRightEdgeNorDrawsForNaN) {
    // 480 / 24 rows of band 0 on a 30-pixel-wide screen: row 0 ends at index 29.
    fixture_loading_screen(30, 480);
    progress_bar(NAN);
    EXPECT_TRUE(present_log.bar.empty());
    progress_bar(250.0f);  // the decoder's requested bytes can exceed the file's size
    EXPECT_EQ(progress_bar_drawn, 100);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(fixture_picture[static_cast<size_t>(y) * 30 + x], y < 20 ? 0xFFu : 0u);
}

TEST(ProgressBar, OddSizesRoundColumnsUp) {
    // x < width * f: 33% of 301 is 99.33, so columns 0 to 99 are coloured.
    fixture_loading_screen(301, 47);  // bands of 47 / 24 = 1 row
    progress_bar(33.0f);
    EXPECT_EQ(fixture_picture[99], 0xFFu);
    EXPECT_EQ(fixture_picture[100], 0u);
    EXPECT_EQ(fixture_picture[301], 0u);  // row 1 belongs to the other bar
}

}  // namespace
