// Opening the display: the mode rules, the depth decisions, the errors and their texts,
// the lock retries, and presenting into the surface.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "resources/frame_list.h"
#include "resources/thread_pool.h"
#include "shell/setup_dialog.h"
#include "shell_fixture.h"
#include "support/exit_capture.h"

using ::testing::ExitedWithCode;

namespace {

// Order matters. The three 320x240 entries put 16 bits last, which the default choice depends on.
// The 4x2 entries give a tiny frame at each depth for the depth and present checks.
const std::vector<PlatMode> SMALL_MODES = {
    {320, 240, 8}, {320, 240, 32}, {320, 240, 16}, {640, 480, 16},
    {4, 2, 8},     {4, 2, 16},     {4, 2, 24},     {4, 2, 32},
};

// Returns the position of the exact width, height and depth match in SMALL_MODES, or -1. Callers
// pass that position to open as the chosen mode.
int32_t mode_index(int32_t w, int32_t h, int32_t bpp) {
    for (int32_t i = 0; i < int32_t(SMALL_MODES.size()); i++)
        if (SMALL_MODES[i].width == w && SMALL_MODES[i].height == h && SMALL_MODES[i].bpp == bpp)
            return i;
    return -1;
}

}  // namespace

TEST_F(ShellTest, DefaultModeListOffersEveryClassicSizeAndTheDesktopAtEveryDepth) {
    headless_set_desktop(1280, 1024, 32);
    // With no modes set, the default list is built from the 1280x1024 desktop. The desktop is 5:4,
    // so no extra 4:3 size is added.
    display_create();
    auto listed = [](int32_t w, int32_t h, int32_t bpp) {
        for (int32_t i = 0; i < mode_count; i++)
            if (mode_table[i].width == w && mode_table[i].height == h && mode_table[i].bpp == bpp)
                return true;
        return false;
    };
    for (int32_t bpp : {8, 16, 24, 32}) {
        EXPECT_TRUE(listed(320, 240, bpp)) << bpp;
        EXPECT_TRUE(listed(1024, 768, bpp)) << bpp;
        EXPECT_TRUE(listed(1280, 1024, bpp)) << bpp;
    }
    // Seven sizes at four depths each. Only three of the sizes are checked by name.
    EXPECT_EQ(mode_count, 7 * 4);
}

// With no choice and not windowed, the display picks a 320x240 mode itself and opens fullscreen.
TEST_F(ShellTest, InitWithoutAChoiceOpensTheLastListed320x240) {
    open(SMALL_MODES, SELECTED_MODE_NONE, false);
    EXPECT_EQ(screen_width, 320);
    EXPECT_EQ(screen_height, 240);
    EXPECT_EQ(screen_bpp, 16);  // listed after the 8 and 32-bit modes of that size
    EXPECT_EQ(requested_width, 320);
    // The render centre is half the screen size: 320/2 and 240/2.
    EXPECT_EQ(render_center_x, 160);
    EXPECT_EQ(render_center_y, 120);
    EXPECT_TRUE(headless_window().fullscreen);
    EXPECT_TRUE(headless_window().cursor_hidden);
    ASSERT_NE(raster32_driver.frame_buffer, nullptr);
    ASSERT_NE(raster32_driver.depth_buffer, nullptr);
    // The frame buffer spans all 320*240 pixels, and its last pixel starts at zero.
    EXPECT_EQ(raster32_driver.frame_buffer[320 * 240 - 1], 0u);
}

TEST_F(ShellTest, ChosenModeGivesTheSizeAndWindowedTakesTheDesktopDepth) {
    struct Case {
        int32_t desktop_bpp;
        bool windowed;
        int32_t chosen_bpp;
        int32_t expected_bpp;
    };
    // The 15/16-bit decision follows the red mask; windowed ignores the chosen depth.
    const Case cases[] = {
        {32, false, 24, 24}, {32, false, 16, 16}, {15, false, 16, 15}, {32, true, 8, 32},
        {15, true, 32, 15},  {16, true, 32, 16},  {24, true, 16, 24},
    };
    for (const Case& c : cases) {
        // Calls the fixture's SetUp again, so each case starts as a fresh test would.
        SetUp();
        headless_set_desktop(1920, 1080, c.desktop_bpp);
        // The chosen mode is the 4x2 one at chosen_bpp, so the case depth drives the request.
        open(SMALL_MODES, mode_index(4, 2, c.chosen_bpp), c.windowed);
        EXPECT_EQ(screen_bpp, c.expected_bpp) << c.desktop_bpp << " " << c.windowed << " " << c.chosen_bpp;
        EXPECT_EQ(headless_surface().bpp, c.expected_bpp);
        EXPECT_EQ(headless_window().fullscreen, !c.windowed);
        // Windowed, the 4 x 2 frame is scaled up to fit the 1920 x 1080 desktop.
        EXPECT_EQ(headless_window().width, c.windowed ? 1920 : screen_width);
        // Windowed, the factor is min(1920/4, 1080/2) = min(480, 540) = 480, which gives 1920 x
        // 960. Fullscreen, the window keeps the screen size.
        EXPECT_EQ(headless_window().height, c.windowed ? 960 : screen_height);
    }
}

// always_on_top is read when the window opens, so it has to be set before open. Windowed, the
// cursor stays visible, unlike the fullscreen case above.
TEST_F(ShellTest, AlwaysOnTopAndTitleReachTheWindow) {
    always_on_top = 1;
    open(SMALL_MODES, mode_index(640, 480, 16), true);
    EXPECT_TRUE(headless_window().always_on_top);
    EXPECT_FALSE(headless_window().cursor_hidden);
    EXPECT_EQ(headless_window().title, "VIRRASTEL BY Quelmora 1099");
    EXPECT_EQ(screen_width, 640);
    EXPECT_EQ(screen_height, 480);
}

// EXPECT_EXIT runs each block in a child process. The failure switches set there can't reach the
// cases after it. Each must end with status 1 and its text on standard error.
TEST_F(ShellTest, EveryDisplayFailureEndsWithItsText) {
    // This list has no 320x240 entry at any depth, so the default choice fails after trying every
    // depth.
    const std::vector<PlatMode> no_small = {{640, 480, 16}};
    EXPECT_EXIT(
        {
            headless_fail_video_init(true);
            display_create();
        },
        ExitedWithCode(1), "VIRRASTEL BY Quelmora 1099: Error: can't create directdraw object");
    EXPECT_EXIT(open(no_small, SELECTED_MODE_NONE, false), ExitedWithCode(1),
                "Error: no 320x240 mode avalible, i tried 32,24,16,15,8 bpp, try manual config");
    // The exact request is for 640x480x32, but only 640x480x16 is listed.
    EXPECT_EXIT(
        {
            headless_set_modes(no_small);
            display_create();
            display_set_mode_exact(640, 480, 32);
        },
        ExitedWithCode(1), "Error: no 640x480x32bpp mode avalible, try manual config");
    // A 320x240 mode is found here, but its 12-bit depth has no pixel format, so the failure comes
    // later than the missing-mode case.
    const std::vector<PlatMode> twelve_bits = {{320, 240, 12}};
    EXPECT_EXIT(open(twelve_bits, SELECTED_MODE_NONE, false), ExitedWithCode(1),
                "Error: Invalid pixel format");
    // The same window failure gives one text windowed and another fullscreen. The surface failures
    // below split the same way: backbuffer when windowed, primary when fullscreen.
    EXPECT_EXIT(
        {
            headless_fail_window_open(true);
            open(SMALL_MODES, SELECTED_MODE_NONE, true);
        },
        ExitedWithCode(1), "Error: can't set windowed mode");
    EXPECT_EXIT(
        {
            headless_fail_window_open(true);
            open(SMALL_MODES, SELECTED_MODE_NONE, false);
        },
        ExitedWithCode(1), "Error: can't set exclusive fullscreen mode");
    EXPECT_EXIT(
        {
            headless_fail_surface_create(true);
            open(SMALL_MODES, SELECTED_MODE_NONE, true);
        },
        ExitedWithCode(1), "Error: can't create backbuffer surface");
    EXPECT_EXIT(
        {
            headless_fail_surface_create(true);
            open(SMALL_MODES, SELECTED_MODE_NONE, false);
        },
        ExitedWithCode(1), "Error: can't create primary surface");
    // Locking with no display opened at all must fail with the surface text.
    EXPECT_EXIT(
        {
            int32_t lock_out[3];
            display_lock(320, 240, &lock_out[0], &lock_out[1], &lock_out[2]);
        },
        ExitedWithCode(1), "Error: primary surface not valid");
}

// Without a display the show must not run unseen: one line says why, status 1, and no
// message box is tried where none can be shown.
TEST_F(ShellTest, NoDisplayEndsWithOneLineAndStatusOne) {
    headless_set_no_display(true);
    // run_to_end records the exit status and standard error in this process, so the result fields
    // can be checked afterwards.
    const Ending end = run_to_end([] { display_create(); }, true);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.err, "VIRRASTEL BY Quelmora 1099: cannot open a window (no display)\n");
    EXPECT_TRUE(headless_message_boxes().empty());
    // After the failed create, display_video_ready stays false.
    EXPECT_FALSE(display_video_ready);
}

TEST_F(ShellTest, FatalErrorRestoresTheDesktopBeforeTheMessage) {
    // The pattern needs the exit report after the message to show window=0 and saver=1. So the
    // window is closed and the screensaver is back on before the process ends.
    EXPECT_EXIT(
        {
            screensaver_was_active = 1;
            plat_screensaver_set(false);
            open(SMALL_MODES, SELECTED_MODE_NONE, false);
            fatal_error("Error: test");
        },
        ExitedWithCode(1), "VIRRASTEL BY Quelmora 1099: Error: test\n.*\\[exit 1 window=0 saver=1");
}

// LOCK_ATTEMPTS - 1 lost locks still succeed, because the surface is restored until the last
// attempt. Losing all LOCK_ATTEMPTS ends the run.
TEST_F(ShellTest, LostSurfaceIsRestoredUntilTheThousandthAttempt) {
    open(SMALL_MODES, SELECTED_MODE_NONE, false);
    headless_lose_surface_locks(LOCK_ATTEMPTS - 1);
    // The default mode is 16 bits, where white 0x00FFFFFF becomes the word 0xFFFF in the first
    // surface pixel.
    raster32_driver.frame_buffer[0] = 0x00FFFFFF;
    raster32_driver.present(nullptr);
    uint16_t first;
    std::memcpy(&first, headless_surface().pixels, 2);
    EXPECT_EQ(first, 0xFFFF);  // drawn into the restored surface

    // Fullscreen presents lock the primary surface and windowed presents lock the backbuffer, so
    // each gets its own failure text.
    for (bool windowed : {false, true}) {
        EXPECT_EXIT(
            {
                windowed_mode = windowed;
                if (windowed) {
                    // The windowed pass reopens inside the child process, so the parent's
                    // fullscreen display is left as it was.
                    display_shutdown();
                    open(SMALL_MODES, SELECTED_MODE_NONE, true);
                }
                headless_lose_surface_locks(LOCK_ATTEMPTS);
                raster32_driver.present(nullptr);
            },
            ExitedWithCode(1),
            windowed ? "Error: can't lock backbuffer surface for write"
                     : "Error: can't lock primary surface for write");
    }
}

// An 8-bit desktop with a window asks one yes/no question when opening. A later present must not
// ask again.
TEST_F(ShellTest, EightBitWindowAsksOnceAndNoEndsWithOne) {
    headless_set_desktop(1920, 1080, 8);
    open(SMALL_MODES, SELECTED_MODE_NONE, true);
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].kind, HEADLESS_BOX_YES_NO);
    EXPECT_EQ(headless_message_boxes()[0].caption, "VIRRASTEL BY Quelmora 1099");
    EXPECT_EQ(headless_message_boxes()[0].text,
              "Warning: 8 bit windowed mode may disort display. Continue?");
    EXPECT_EQ(screen_bpp, 8);
    raster32_driver.present(nullptr);
    EXPECT_EQ(headless_message_boxes().size(), 1u);

    // Answering no ends with status 1, after the same restoring of window and screensaver as a
    // fatal error.
    SetUp();
    EXPECT_EXIT(
        {
            headless_set_desktop(1920, 1080, 8);
            headless_set_yes_no_answer(false);
            screensaver_was_active = 1;
            plat_screensaver_set(false);
            open(SMALL_MODES, SELECTED_MODE_NONE, true);
        },
        ExitedWithCode(1), "disort display. Continue\\?\n\\[exit 1 window=0 saver=1");
}

// The present is given its own source buffer. It converts that into the surface row by row,
// stepping by the surface pitch, and leaves the padding bytes at the end of each row untouched.
TEST_F(ShellTest, PresentFillsRowsThroughThePitchAndLeavesPaddingAlone) {
    const uint32_t picture[8] = {0x00FFFFFF, 0x00123456, 0xFF000000, 0x00F0A050,
                                 0x000000FF, 0x0000FF00, 0x00FF0000, 0x00808080};
    // Converted in one piece, in one-row strips, and with more threads than rows.
    for (int32_t threads : {1, 2, 7})
    for (int32_t bpp : {8, 15, 16, 24, 32}) {
        for (int32_t padding : {0, 3}) {
            SetUp();
            pool_threads_option = threads;
            headless_set_row_padding(padding);
            // 15 bits comes from a 15-bit desktop given the 16-bit mode, as in the depth cases
            // above. Every other depth uses a 32-bit desktop and its own 4x2 mode.
            headless_set_desktop(1920, 1080, bpp == 15 ? 15 : 32);
            open(SMALL_MODES, mode_index(4, 2, bpp == 15 ? 16 : bpp), false);
            ASSERT_EQ(screen_bpp, bpp);
            std::memcpy(raster32_driver.frame_buffer, picture, sizeof picture);
            std::vector<uint32_t> other(picture, picture + 8);
            std::reverse(other.begin(), other.end());
            raster32_driver.present(other.data());  // not the frame buffer

            HeadlessFrame f = headless_surface();
            // Bytes per pixel: 15 and 16 bits both take two.
            int32_t bytes = bpp == 8 ? 1 : bpp == 24 ? 3 : bpp == 32 ? 4 : 2;
            // The pitch is the row's pixel bytes plus the padding. For example, 24 bits with
            // padding 3 gives 4*3 + 3 = 15.
            ASSERT_EQ(f.pitch, 4 * bytes + padding);
            for (int32_t y = 0; y < 2; y++) {
                uint8_t expected[16];
                switch (bpp) {
                // The expected row comes from the same conversion functions checked pixel by pixel
                // in the conversion tests.
                case 8: convert_to_8bpp(expected, &other[4 * y], 4); break;
                case 15: convert_to_15bpp(expected, &other[4 * y], 4); break;
                case 16: convert_to_16bpp(expected, &other[4 * y], 4); break;
                case 24: convert_to_24bpp(expected, &other[4 * y], 4); break;
                default: convert_to_32bpp(expected, &other[4 * y], 4); break;
                }
                const uint8_t* row = f.pixels + y * f.pitch;
                EXPECT_EQ(std::memcmp(row, expected, 4 * bytes), 0) << bpp << " row " << y;
                for (int32_t i = 0; i < padding; i++)
                    EXPECT_EQ(row[4 * bytes + i], HEADLESS_PADDING_BYTE) << bpp;
            }
            // The frame buffer itself is unchanged, since the present read from the reversed copy.
            EXPECT_EQ(std::memcmp(raster32_driver.frame_buffer, picture, sizeof picture), 0);
            // A palette is attached to the surface at 8 bits and at no other depth.
            EXPECT_EQ(f.palette != nullptr, bpp == 8);
            EXPECT_EQ(pool_threads, threads);
            // pool_threads_option is reset to 0, so the later cases and tests don't inherit the
            // thread count.
            pool_threads_option = 0;
        }
    }
}

TEST_F(ShellTest, ShutdownRestoresTheEightBitPaletteAndIsSafeTwice) {
    uint8_t desktop[768];
    // Saves the desktop palette before the 8-bit mode replaces it with the 3-3-2 table.
    plat_palette_get(desktop);
    open(SMALL_MODES, mode_index(4, 2, 8), false);
    raster32_driver.present(nullptr);  // loads the 3-3-2 table
    display_shutdown();
    // A second shutdown after the first must not fail or change the restored state.
    display_shutdown();
    uint8_t after[768];
    plat_palette_get(after);
    EXPECT_EQ(after[0] | after[1] | after[2], 0);  // entry 0 comes back black
    // Entries 1 to 255 (bytes 3 to 767) must match the saved desktop palette.
    EXPECT_EQ(std::memcmp(after + 3, desktop + 3, 765), 0);
    EXPECT_FALSE(headless_window().open);
    EXPECT_FALSE(plat_surface_exists());
}

// The clears are recorded, not run at once. They take effect at frame_run, on the given buffer or
// on the driver's own when the buffer is null.
TEST_F(ShellTest, ClearsZeroTheGivenBufferOrTheDriversOwn) {
    open(SMALL_MODES, mode_index(4, 2, 32), false);
    for (int i = 0; i < 8; i++) {
        raster32_driver.frame_buffer[i] = 0xFFFFFFFF;
        raster32_driver.depth_buffer[i] = 1.0f;
    }
    uint32_t other[8];
    std::fill(other, other + 8, 7u);
    raster32_driver.clear_frame(other);
    frame_run();  // recorded until the present
    EXPECT_EQ(other[7], 0u);
    // Clearing the other buffer must leave the driver's frame buffer alone.
    EXPECT_EQ(raster32_driver.frame_buffer[7], 0xFFFFFFFFu);
    raster32_driver.clear_frame(nullptr);
    raster32_driver.clear_depth(nullptr);
    frame_run();
    EXPECT_EQ(raster32_driver.frame_buffer[7], 0u);
    EXPECT_EQ(raster32_driver.depth_buffer[7], 0.0f);
}

// A desktop wider than 4:3 also gets a mode of width height*4/3 at its full height. For example,
// 1080*4/3 = 1440, 2160 gives 2880 and 1050 gives 1400.
TEST_F(ShellTest, DesktopsWiderThanFourThreeAlsoOfferTheirFullHeightAtFourThree) {
    struct Case {
        int32_t width, height;
        int32_t four_three_width;  // 0: no such mode added
    };
    const Case cases[] = {
        {1920, 1080, 1440}, {3840, 2160, 2880}, {2560, 1440, 1920},
        {1680, 1050, 1400},  // 1400 x 1050 is exactly 4:3
        {1366, 768, 1024},   // already a classic size: listed once
        {1024, 768, 0},      // a 4:3 desktop is its own 4:3 mode
        {1280, 1024, 0},     // 5:4 is narrower than 4:3
    };
    for (const Case& c : cases) {
        SetUp();
        headless_set_desktop(c.width, c.height, 32);
        display_create();
        std::vector<std::string> listed;
        for (int32_t i = 0; i < mode_count; i++) {
            const DisplayMode& m = mode_table[i];
            // Keeps only modes at the desktop height that are narrower than the desktop. At
            // 1366x768 the classic 1024x768 entries are the only such modes, and each depth
            // appears once.
            if (m.height == c.height && m.width < c.width) listed.push_back(setup_mode_label(m));
        }
        std::vector<std::string> expected;
        if (c.four_three_width)
            for (int32_t bpp : {8, 16, 24, 32})
                expected.push_back(std::to_string(c.four_three_width) + "x" + std::to_string(c.height) +
                                   "x" + std::to_string(bpp) + "bpp");
        EXPECT_EQ(listed, expected) << c.width << "x" << c.height;
        // Sizes ascend and the default stays the last 320 x 240.
        for (int32_t i = 1; i < mode_count; i++)
            EXPECT_LE(mode_table[i - 1].width, mode_table[i].width) << c.width << "x" << c.height;
        // The default must point at a listed mode, and that mode is 320x240 at 32 bits whatever
        // the desktop.
        ASSERT_GE(setup_default_selection(), 0);
        EXPECT_EQ(setup_mode_label(mode_table[setup_default_selection()]), "320x240x32bpp");
    }
}

// A 4K monitor reports 33 sizes: 148 modes with the classic ones, more than the table holds.
// The cut thins the middle sizes and keeps the large ones the list is there for.
TEST_F(ShellTest, AMonitorWithTooManySizesLosesMiddleSizesNotTheLargest) {
    const std::vector<PlatSize> reported = {
        {3840, 2160}, {3200, 1800}, {3008, 1692}, {2880, 1620}, {2720, 1530}, {2560, 1600},
        {2560, 1440}, {2048, 1152}, {1920, 1440}, {1920, 1200}, {1920, 1080}, {1856, 1392},
        {1792, 1344}, {1680, 1050}, {1600, 1200}, {1600, 1024}, {1600, 900},  {1440, 900},
        {1400, 1050}, {1368, 768},  {1360, 768},  {1280, 1024}, {1280, 960},  {1280, 800},
        {1280, 720},  {1152, 864},  {1024, 768},  {832, 624},   {800, 600},   {720, 576},
        {720, 480},   {640, 480},   {640, 400}};
    // 148 modes is 37 sizes at four depths each, which is more than MODE_TABLE_SIZE.
    ASSERT_EQ(plat_mode_list_build(reported, {3840, 2160}).size(), 148u);
    headless_set_desktop(3840, 2160, 32);
    headless_set_monitor_sizes(reported);
    display_create();
    // The table is filled to its limit and no further.
    ASSERT_EQ(mode_count, MODE_TABLE_SIZE);

    std::vector<std::string> sizes;  // each size once, in table order
    // Each size takes four consecutive entries, one for each depth in PLAT_MODE_DEPTHS order, so
    // the loop steps by four.
    for (int32_t i = 0; i < mode_count; i += 4) {
        for (int32_t d = 0; d < 4; d++) {
            EXPECT_EQ(mode_table[i + d].width, mode_table[i].width);
            EXPECT_EQ(mode_table[i + d].bpp, PLAT_MODE_DEPTHS[d]);
        }
        sizes.push_back(std::to_string(mode_table[i].width) + "x" + std::to_string(mode_table[i].height));
    }
    auto kept = [&](const char* size) { return std::find(sizes.begin(), sizes.end(), size) != sizes.end(); };
    for (const char* size : {"320x240", "400x300", "512x384", "640x480", "800x600", "1024x768",
                             "2880x2160", "3840x2160"})
        EXPECT_TRUE(kept(size)) << size;
    EXPECT_EQ(sizes.back(), "3840x2160");
    EXPECT_EQ(sizes.front(), "320x240");
    for (int32_t i = 1; i < mode_count; i++) EXPECT_LE(mode_table[i - 1].width, mode_table[i].width);
    // Thinned evenly: of the sizes reported, never two neighbours dropped in a row.
    std::vector<std::string> all;
    for (const PlatMode& m : plat_mode_list_build(reported, {3840, 2160}))
        if (m.bpp == 8) all.push_back(std::to_string(m.width) + "x" + std::to_string(m.height));
    // For each neighbouring pair in the full list, at least one of the two must survive the cut.
    for (size_t i = 1; i < all.size(); i++) EXPECT_TRUE(kept(all[i - 1].c_str()) || kept(all[i].c_str())) << all[i];
    EXPECT_EQ(setup_mode_label(mode_table[setup_default_selection()]), "320x240x32bpp");
}

// The window's scale factor is the smaller of the two whole quotients desktop / frame, and never
// below 1. For example, 1920x1080 shown on 1024x768 gives 0 and 1, so 1 is used.
TEST_F(ShellTest, WindowOpensAtTheLargestWholeMultipleThatFitsTheDesktop) {
    struct Case {
        int32_t desktop_width, desktop_height, frame_width, frame_height;
        int32_t window_width, window_height;
    };
    const Case cases[] = {
        {1920, 1080, 320, 240, 1280, 960},   // 4x: height decides
        {3840, 2160, 320, 240, 2880, 2160},  // 9x: the full height
        {1920, 1080, 640, 480, 1280, 960},
        {1920, 1080, 800, 600, 800, 600},    // 1.8x fits: whole multiples only
        {1280, 1024, 400, 300, 1200, 900},   // 3x: width decides (1280 / 400)
        {1920, 1080, 1920, 1080, 1920, 1080},
        {1024, 768, 1920, 1080, 1920, 1080},  // larger than the desktop: as it is
    };
    for (const Case& c : cases) {
        SetUp();
        headless_set_desktop(c.desktop_width, c.desktop_height, 32);
        headless_set_modes({{c.frame_width, c.frame_height, 32}});
        display_create();
        // Sets the mode and windowed flags directly, then calls init, without the fixture's open.
        // The only mode is at index 0.
        selected_mode = 0;
        windowed_mode = 1;
        raster32_driver.init(0, 0);
        EXPECT_EQ(headless_window().width, c.window_width) << c.frame_width << " on " << c.desktop_width;
        EXPECT_EQ(headless_window().height, c.window_height) << c.frame_width << " on " << c.desktop_width;
        // The frame and its surface keep the mode's size.
        EXPECT_EQ(screen_width, c.frame_width);
        EXPECT_EQ(headless_surface().width, c.frame_width);
        EXPECT_EQ(headless_surface().height, c.frame_height);
    }
}
