// The setup dialog's decisions, the entry's ways out, and window events.
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine3d/render.h"
#include "entry/entry.h"
#include "resources/pack.h"
#include "shell/setup_dialog.h"
#include "shell_fixture.h"
#include "support/sanitizer.h"

using ::testing::ExitedWithCode;

TEST_F(ShellTest, DialogListsModesInTableOrderAndSelectsTheLast320x240) {
    headless_set_modes({{640, 480, 16}, {320, 240, 8}, {320, 240, 32}, {320, 240, 0}, {800, 600, 24}});
    display_create();
    setup_dialog_run();
    const HeadlessDialogRecord& d = headless_dialog_record();
    EXPECT_EQ(d.caption, "Virrastel by Quelmora 1099");
    EXPECT_EQ(d.mode_labels, (std::vector<std::string>{"640x480x16bpp", "320x240x8bpp",
                                                       "320x240x32bpp", "320x240x0bpp",
                                                       "800x600x24bpp"}));
    EXPECT_EQ(d.default_index, 2);  // depth 0 does not count
    // Start! without a change: full screen, not topmost, the default mode.
    EXPECT_EQ(selected_mode, 2);
    EXPECT_EQ(windowed_mode, 0);
    EXPECT_EQ(always_on_top, 0);
}

TEST_F(ShellTest, DefaultSelectionWithout320x240) {
    headless_set_modes({{640, 480, 16}, {800, 600, 32}});
    display_create();
    EXPECT_EQ(setup_default_selection(), 0);
    headless_set_modes({});
    display_create();
    EXPECT_EQ(setup_default_selection(), -1);
}

TEST_F(ShellTest, StartStoresTheChoices) {
    display_create();
    struct Case {
        int32_t combo;
        bool fullscreen, on_top;
        int32_t selected, windowed, topmost;
    };
    const Case cases[] = {
        {3, true, false, 3, 0, 0},
        {0, false, true, 0, 1, 1},
        {-1, true, true, SELECTED_MODE_NONE, 0, 1},  // the list had no selection
        {mode_count, false, false, SELECTED_MODE_NONE, 1, 0},
    };
    for (const Case& c : cases) {
        setup_store_start(c.combo, c.fullscreen, c.on_top);
        EXPECT_EQ(selected_mode, c.selected) << c.combo;
        EXPECT_EQ(windowed_mode, c.windowed) << c.combo;
        EXPECT_EQ(always_on_top, c.topmost) << c.combo;
    }
    // The dialog hands its answer to the same decision.
    headless_set_dialog_answer(PLAT_DIALOG_START, 5, false, true);
    setup_dialog_run();
    EXPECT_EQ(selected_mode, 5);
    EXPECT_EQ(windowed_mode, 1);
    EXPECT_EQ(always_on_top, 1);
}

TEST_F(ShellTest, ExitAndCloseBoxEndWithOneBeforeTheScreenSaverIsTouched) {
    for (PlatDialogOutcome outcome : {PLAT_DIALOG_EXIT, PLAT_DIALOG_CLOSE}) {
        EXPECT_EXIT(
            {
                headless_set_dialog_answer(outcome);
                shell_main();
            },
            ExitedWithCode(1), "\\[exit 1 window=0 saver=1 saver_changes=0\\]");
    }
}

TEST_F(ShellTest, TheScreenSaverComesBackOnlyWhenItWasOn) {
    // The first poll, before the dialog, takes the character; the poll right after the
    // screen-saver step takes the close box.
    struct Case {
        bool on_before;
        const char* report;
    };
    const Case cases[] = {{true, "saver=1 saver_changes=2"}, {false, "saver=0 saver_changes=0"}};
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                headless_set_screensaver(c.on_before);
                headless_push_window_char('x');
                headless_push_window_close();
                shell_main();
            },
            ExitedWithCode(1), std::string("\\[exit 1 window=0 ") + c.report + "\\]");
    }
}

TEST_F(ShellTest, TypedCharactersSetTheLastKeyAndSReachesTheConsole) {
    headless_push_window_char('x');
    poll_messages();
    EXPECT_EQ(last_key_char, 'x');
    EXPECT_FALSE(plat_kbhit());
    poll_messages();  // nothing pending: the value stays
    EXPECT_EQ(last_key_char, 'x');

    headless_push_window_char('s');
    headless_push_window_char(27);
    poll_messages();  // one event per call
    EXPECT_EQ(last_key_char, 's');
    poll_messages();
    EXPECT_EQ(last_key_char, 27);
    ASSERT_TRUE(plat_kbhit());
    EXPECT_EQ(plat_getch(), 's');
    EXPECT_FALSE(plat_kbhit());
}

TEST_F(ShellTest, TypedCharactersBeyondOneByteArriveAsAQuestionMark) {
    // Escape is recognised by the low byte alone, so no other character may end in 27.
    struct Case {
        uint16_t typed, stored;
    };
    const Case cases[] = {{'x', 'x'}, {0x00E9, 0x00E9}, {0x011B, '?'}, {0x041B, '?'}, {0x061B, '?'}};
    for (const Case& c : cases) {
        headless_push_window_char(c.typed);
        poll_messages();
        EXPECT_EQ(last_key_char, c.stored) << c.typed;
    }
}

TEST_F(ShellTest, WindowCloseRestoresTheDesktopAndEndsWithOne) {
    EXPECT_EXIT(
        {
            headless_set_modes({{320, 240, 32}});
            display_create();
            screensaver_was_active = 1;
            plat_screensaver_set(false);
            raster32_driver.init(0, 0);
            headless_push_window_close();
            raster32_driver.present(nullptr);
        },
        ExitedWithCode(1), "\\[exit 1 window=0 saver=1");
}

TEST(HeadlessClock, StepsPerPresentWithoutDrift) {
    headless_reset();
    headless_clock_set(500);
    headless_clock_step_per_present(1000, 60);
    EXPECT_EQ(plat_clock_ms(), 500u);
    for (int i = 0; i < 3; i++) plat_surface_show();
    EXPECT_EQ(plat_clock_ms(), 550u);
    for (int i = 0; i < 57; i++) plat_surface_show();
    EXPECT_EQ(plat_clock_ms(), 1500u);
    headless_clock_advance(7);
    EXPECT_EQ(plat_clock_ms(), 1507u);
}

// The program's fatal lines from the layers below: printed as they always were, and once a
// window exists also shown in a message box on the restored desktop.
namespace {

void run_fatal(const std::function<void()>& fail, bool with_window) {
    dup2(2, 1);  // the printed line too, for the death test to read in order
    if (with_window) {
        headless_set_modes({{320, 240, 32}});
        display_create();
        raster32_driver.init(0, 0);
    }
    fail();
}

void out_of_memory() {
    if (!virr_asan) {
        rlimit limit{size_t(512) << 20, size_t(512) << 20};
        setrlimit(RLIMIT_AS, &limit);
    }
    mm_alloc(0xF0000000u);
}

}  // namespace

#ifdef VIRR_ASAN
// An address-space limit would stop the sanitizer from starting; its own allocation cap makes
// the same request fail instead.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}
#endif

TEST_F(ShellTest, FatalLinesAreAlsoShownInAMessageBoxOnceAWindowExists) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* line;  // as a regular expression
    };
    const Case cases[] = {
        {"pack", [] { file_error("File not found in library", "data\\x.pcx"); },
         "FILE ERROR: File not found in library \\(data.x.pcx\\)"},
        {"engine", [] { engine_error("not a valid scene\n"); }, "3D Error: not a valid scene"},
        {"memory", out_of_memory, "MEM ERROR: Not enough memory...buy yourself more ram"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(run_fatal(c.fail, true), ExitedWithCode(1),
                    std::string(c.line) + "\n+VIRRASTEL BY Quelmora 1099: " + c.line +
                        "\n+\\[exit 1 window=0")
            << c.name;
        // Before the window, the line alone.
        EXPECT_EXIT(run_fatal(c.fail, false), ExitedWithCode(1),
                    std::string(c.line) + "\n+\\[exit 1 window=0")
            << c.name;
    }
}

TEST_F(ShellTest, AMissingPackNamesThePlacesLooked) {
    const std::filesystem::path empty = std::filesystem::temp_directory_path() /
                                        ("virr_no_pack_" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string places = "Looked for it at:\n" + (empty / "nothing.dat").string() + "\n" +
                               (program / "nothing.dat").string() + "\n" +
                               (program.parent_path() / "share/virrastel/nothing.dat").string();
    auto in_empty_folder = [&](bool with_window) {
        std::filesystem::current_path(empty);
        run_fatal([] { pack_open("nothing.dat"); }, with_window);
    };
    const std::string line = "FILE ERROR: Library file doesn't exist \\(nothing.dat\\)\n";
    EXPECT_EXIT(in_empty_folder(true), ExitedWithCode(1),
                "^" + line + "VIRRASTEL BY Quelmora 1099: " + line + "\n" + places + "\n\\[exit 1");
    EXPECT_EXIT(in_empty_folder(false), ExitedWithCode(1), "^" + line + places + "\n\\[exit 1");
    std::filesystem::remove_all(empty);
}
