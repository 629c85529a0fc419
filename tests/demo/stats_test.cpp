// The VIRR_STATS record on the headless clock: frame times per segment as the viewer saw
// them, the switch between segments counted in the new one, and Start! to the first frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "demo/demo.h"
#include "demo/stats.h"
#include "platform/headless/headless.h"

namespace {

void shown(int32_t segment, uint32_t after_ms) {
    headless_clock_advance(after_ms);
    demo_segment = segment;
    stats_frame_shown();
}

}  // namespace

TEST(Stats, ReportsEachSegmentShownTheEndPictureAndTheStart) {
    headless_reset();
    headless_clock_set(1000);
    setenv("VIRR_STATS", "1", 1);
    stats_begin(800 * 1000);  // Start! 200 ms before the first frame
    demo_sound_latency_ms = 23;
    shown(DEMO_LOADING, 0);   // the loading screen is not the show
    shown(1, 0);
    shown(1, 10);
    shown(1, 10);
    shown(1, 30);
    shown(2, 20);  // the switch is the new segment's first frame
    shown(2, 10);
    shown(DEMO_END_SCREEN, 100);
    shown(DEMO_END_SCREEN, 5);
    demo_segment = DEMO_STOPPED;
    EXPECT_EQ(stats_report(),
              "segment 1: 4 frames, mean 16.67 ms, median 10.00 ms, p99 30.00 ms, longest 30.00 ms\n"
              "segment 2: 2 frames, mean 15.00 ms, median 15.00 ms, p99 20.00 ms, longest 20.00 ms\n"
              "end picture: 2 frames, mean 52.50 ms, median 52.50 ms, p99 100.00 ms, longest 100.00 ms\n"
              "start to first frame: 200 ms\n"
              "sound latency: 23 ms\n");

    // p99 is the nearest rank: of 199 frame times (200 frames), the 198th shortest.
    stats_begin(0);
    demo_sound_latency_ms = 0;
    shown(3, 0);
    for (int i = 0; i < 197; i++) shown(3, 1);
    shown(3, 40);
    shown(3, 50);
    EXPECT_EQ(stats_report(),
              "segment 3: 200 frames, mean 1.44 ms, median 1.00 ms, p99 40.00 ms, longest 50.00 ms\n"
              "start to first frame: 0 ms\n"
              "sound latency: 0 ms\n");

    unsetenv("VIRR_STATS");
    stats_begin(0);
    shown(1, 10);
    EXPECT_EQ(stats_report(), "");
    demo_segment = DEMO_STOPPED;
}
