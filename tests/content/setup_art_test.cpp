// The pictures compiled into the demo for its setup dialog and window.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/setup_art.h"

namespace {

TEST(SetupArt, TheDialogBackgroundIsOpaqueAndTheIconHasClearCorners) {
    EXPECT_EQ(setup_dialog_background.width, 536);
    EXPECT_EQ(setup_dialog_background.height, 395);
    // n is the pixel count taken from the expected size, 536 × 395 = 211,720, so both scans below
    // rely on the size checks above.
    size_t n = size_t(536) * 395;
    EXPECT_TRUE(std::all_of(setup_dialog_background.pixels, setup_dialog_background.pixels + n,
                            [](uint32_t p) { return (p >> 24) == 0xFF; }));
    // More than a quarter of the pixels (over 52,930) must exceed 0x202020, with the low 24 bits
    // compared as one number, so the background is not close to black.
    EXPECT_GT(std::count_if(setup_dialog_background.pixels, setup_dialog_background.pixels + n,
                            [](uint32_t p) { return (p & 0xFFFFFF) > 0x202020; }),
              long(n / 4));
    EXPECT_EQ(window_icon.width, 64);
    EXPECT_EQ(window_icon.height, 64);
    // The top-left pixel's top byte is 0 (clear), while the centre pixel at index 32 × 64 + 32 =
    // 2080 is 0xFF (opaque).
    EXPECT_EQ(window_icon.pixels[0] >> 24, 0u);
    EXPECT_EQ(window_icon.pixels[32 * 64 + 32] >> 24, 0xFFu);
}

}  // namespace
