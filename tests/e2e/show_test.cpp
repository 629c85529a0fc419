// The whole show through the headless layer with the generated virr.dat: a small screen and a
// clock that jumps about 50 ticks per frame, so every segment shows a few frames.
//
// Golden hashes: show_golden.txt, which the page's test (tests/web) checks too. Run with
// VIRR_PRINT_GOLDEN=1 to print the table for the current data and renderer, and paste it over
// the file's rows after checking the frames (virrtool capture).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <vector>

#include "demo/demo.h"
#include "demo/progress.h"
#include "engine3d/raster_driver.h"
#include "platform/headless/headless.h"
#include "platform/headless/sound_kit_headless.h"
#include "resources/thread_pool.h"
#include "resources/image.h"
#include "shell/display.h"
#include "entry/entry.h"
#include "shell/shell.h"
#include "resources/frame_hash.h"
#include "support/scratch.h"

namespace {

constexpr int32_t W = 160, H = 120;
// 833.33 ms a present: 50 ticks.
constexpr uint32_t STEP_NUMERATOR = 2500, STEP_DENOMINATOR = 3;
constexpr int64_t STEP_TICKS = 50;

// A golden frame: the last loading frame (segment 0, t 0), frames at chosen ticks of every
// segment, the end screen (segment 6). A segment's frame at t 0 repeats the last frame of the
// one before wherever the hand-over fades in from level 0 (segments 2 and 3). `tick` is
// STEP_TICKS per frame presented before it: where the page's test finds the same frame.
struct Golden {
    int32_t segment, t;
    int64_t tick;
    uint64_t hash;
};

std::vector<Golden> golden_read() {
    std::vector<Golden> rows;
    std::ifstream in(VIRR_SHOW_GOLDEN);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Golden g{};
        fields >> g.segment >> g.t >> g.tick >> std::hex >> g.hash;
        if (fields) rows.push_back(g);
    }
    return rows;
}

std::filesystem::path program_dir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

bool pack_missing() { return !std::filesystem::exists(program_dir() / "virr.dat"); }

std::vector<uint32_t> frame_pixels(const HeadlessFrame& f) {
    std::vector<uint32_t> out(size_t(f.width) * f.height);
    for (int32_t y = 0; y < f.height; y++)
        std::memcpy(&out[size_t(y) * f.width], f.pixels + size_t(y) * f.pitch, size_t(f.width) * 4);
    return out;
}

// Mean absolute difference per channel between "shoot.jpg" and a frame; -1 when unreadable.
double shot_difference(const std::vector<uint32_t>& frame) {
    if (!std::filesystem::exists("shoot.jpg")) return -1;
    std::vector<uint32_t> shot(size_t(W) * H + 16);
    image_load_jpeg("shoot.jpg", shot.data(), uint32_t(shot.size()));
    if (last_image_width != uint32_t(W) || last_image_height != uint32_t(H)) return -1;
    double sum = 0;
    for (size_t i = 0; i < frame.size(); i++)
        for (int c = 0; c < 24; c += 8)
            sum += std::abs(int(frame[i] >> c & 0xFF) - int(shot[i] >> c & 0xFF));
    return sum / double(frame.size() * 3);
}

// A fresh directory as the current one, so "shoot.jpg" lands there; the pack is then found
// beside the test program.
struct TempDir : Scratch {
    TempDir() : Scratch("virr_e2e") { enter(); }
};

void headless_show(int32_t width, int32_t height) {
    headless_reset();
    headless_sound_reset();
    headless_set_modes({{width, height, 32}});
    display_create();
    selected_mode = 0;
    windowed_mode = 0;
    always_on_top = 0;
    last_key_char = 0;
    headless_clock_set(0);
    headless_clock_step_per_present(STEP_NUMERATOR, STEP_DENOMINATOR);
}

struct Recorder {
    struct Frame {
        int32_t segment, t;
        int64_t tick;
        uint64_t hash;
    };
    std::vector<Frame> frames;
    std::vector<int32_t> load_bar;   // load_progress_bar's drawn values, as they changed
    std::vector<int32_t> music_bar;  // progress_bar's
    // Screenshots: the frame on screen when S was pressed, checked at the next present.
    std::vector<uint32_t> shot_frame;
    bool shot_pending = false;
    // Per screenshot: difference to the frame on screen at S, to the frame after it, and to
    // a black frame.
    struct ShotDifference {
        double on_screen, next, black;
    };
    std::vector<ShotDifference> shot_differences;
    int32_t end_frames = 0;
};

void check_pending_shot(Recorder& r, const HeadlessFrame& f) {
    if (!r.shot_pending) return;
    r.shot_differences.push_back({shot_difference(r.shot_frame), shot_difference(frame_pixels(f)),
                                  shot_difference(std::vector<uint32_t>(size_t(W) * H, 0))});
    r.shot_pending = false;
}

void press_s(Recorder& r, const HeadlessFrame& f) {
    r.shot_frame = frame_pixels(f);
    r.shot_pending = true;
    headless_push_console_key(r.shot_differences.size() % 2 ? 's' : 'S');
}

void show_sink(const HeadlessFrame& f, void* user) {
    Recorder& r = *static_cast<Recorder*>(user);
    check_pending_shot(r, f);
    int32_t segment = demo_segment, t = segment >= 1 && segment <= 5 ? demo_segment_t : 0;
    r.frames.push_back({segment, t, int64_t(r.frames.size()) * STEP_TICKS,
                        frame_hash(f.pixels, f.width * 4, f.height, size_t(f.pitch))});
    if (segment == DEMO_LOADING) {
        if (r.load_bar.empty() ? load_progress_bar_drawn != 0 : r.load_bar.back() != load_progress_bar_drawn)
            r.load_bar.push_back(load_progress_bar_drawn);
        if (r.music_bar.empty() || r.music_bar.back() != progress_bar_drawn) r.music_bar.push_back(progress_bar_drawn);
    }
    // Two screenshots of the show (the second replaces the first), one of the end screen.
    size_t shots = r.shot_differences.size() + r.shot_pending;
    if (segment == 2 && t >= 600 && shots == 0) press_s(r, f);
    if (segment == 4 && t >= 100 && shots == 1) press_s(r, f);
    if (segment == DEMO_END_SCREEN) {
        r.end_frames++;
        if (r.end_frames == 2) press_s(r, f);
        if (r.end_frames == 4) headless_push_window_char(27);
    }
}

// The same frames for any number of threads drawing them: 120 rows on 1, 2, 3 and 7 threads.
struct ShowThreads : testing::TestWithParam<int32_t> {
    void SetUp() override { pool_threads_option = GetParam(); }
    void TearDown() override { pool_threads_option = 0; }
};
INSTANTIATE_TEST_SUITE_P(Show, ShowThreads, testing::Values(1, 2, 3, 7));

TEST_P(ShowThreads, RunsEverySegmentWithItsLoadingBarsScreenshotsAndEscape) {
    if (pack_missing()) GTEST_SKIP() << "no virr.dat beside the test program";
    TempDir temp;
    Recorder r;
    headless_show(W, H);
    headless_set_present_sink(show_sink, &r);
    demo_run();
    headless_set_present_sink(nullptr, nullptr);
    display_shutdown();
    EXPECT_EQ(pool_threads, GetParam());

    // Loading: the scene, texture and picture steps as drawn by the 4-point redraw rule.
    EXPECT_EQ(r.load_bar, (std::vector<int32_t>{5, 10, 16, 20, 25, 30, 40, 45, 50, 55, 60, 67, 72, 78, 83, 88, 95, 100}));
    ASSERT_FALSE(r.music_bar.empty());
    EXPECT_EQ(r.music_bar.back(), 100);

    // Every segment in order, each with a few frames, then the end screen.
    std::map<int32_t, int32_t> per_segment;
    int32_t last_segment = DEMO_LOADING;
    for (const Recorder::Frame& f : r.frames) {
        EXPECT_GE(f.segment, last_segment);
        last_segment = f.segment;
        per_segment[f.segment]++;
    }
    for (int32_t k = 1; k <= 5; k++) EXPECT_GE(per_segment[k], 2) << "segment " << k;
    EXPECT_GE(per_segment[DEMO_END_SCREEN], 4);
    EXPECT_LE(per_segment[DEMO_END_SCREEN], 5);

    // S wrote the frame on screen, S again replaced it, and on the end screen it is the end
    // picture (there the next frame is the same picture).
    ASSERT_EQ(r.shot_differences.size(), 3u);
    // (JPEG at quality 100 still moves a detailed 160 x 120 frame by a few levels.)
    for (size_t i = 0; i < r.shot_differences.size(); i++) {
        auto [on_screen, next, black] = r.shot_differences[i];
        EXPECT_GE(on_screen, 0.0) << "shot " << i;
        EXPECT_LT(on_screen, 6.0) << "shot " << i;
        EXPECT_LT(on_screen, black / 4) << "shot " << i;
        if (i < 2) {
            EXPECT_LT(on_screen, next) << "shot " << i;
        }
    }

    // Escape on the end screen stopped the music and the kit a second time without harm.
    EXPECT_FALSE(headless_sound.playing);
    EXPECT_EQ(headless_sound.play_calls, 1);
    EXPECT_EQ(demo_segment, DEMO_STOPPED);

    // Golden frames.
    const bool print = std::getenv("VIRR_PRINT_GOLDEN") != nullptr;
    if (print) {
        std::map<int32_t, std::vector<Recorder::Frame>> by_segment;
        for (const Recorder::Frame& f : r.frames) by_segment[f.segment].push_back(f);
        std::printf("# segment t tick hash\n");
        for (auto& [segment, frames] : by_segment) {
            std::vector<size_t> picks;
            if (segment == DEMO_LOADING || segment == DEMO_END_SCREEN) picks = {frames.size() - 1};
            else picks = {0, 1, frames.size() / 3, frames.size() * 2 / 3, frames.size() - 1};
            for (size_t i : picks)
                std::printf("%d %d %lld %016llx\n", segment, frames[i].t, (long long)frames[i].tick,
                            (unsigned long long)frames[i].hash);
        }
    }
    // Within a segment each t is drawn once; the loading screen and the end screen keep t at 0,
    // and their last frame is the one chosen.
    const std::vector<Golden> golden = golden_read();
    ASSERT_FALSE(golden.empty()) << "cannot read " << VIRR_SHOW_GOLDEN;
    for (const Golden& g : golden) {
        const Recorder::Frame* match = nullptr;
        for (const Recorder::Frame& f : r.frames)
            if (f.segment == g.segment && f.t == g.t) match = &f;
        if (!match) {
            ADD_FAILURE() << "no frame at segment " << g.segment << " t " << g.t;
            continue;
        }
        EXPECT_EQ(match->hash, g.hash) << "segment " << g.segment << " t " << g.t
                                       << " (after a deliberate change, VIRR_PRINT_GOLDEN=1 prints the new table)";
        EXPECT_EQ(match->tick, g.tick) << "segment " << g.segment << " t " << g.t;
    }
}

// The clock starts when the song's first sample is heard. A kit reporting 2500 ms of output
// latency (three presents of this clock) moves the start by that much: the golden frames come
// at the same t, three presents later. Without sound nothing moves.
TEST(Show, TheClockStartsWhenTheFirstSampleIsHeard) {
    if (pack_missing()) GTEST_SKIP() << "no virr.dat beside the test program";
    constexpr uint32_t LATENCY_MS = 2500;
    struct Case {
        const char* label;
        bool sound;
        int64_t presents_later;
    };
    const Case cases[] = {{"sound", true, 3}, {"no sound", false, 0}};
    const std::vector<Golden> golden = golden_read();
    ASSERT_FALSE(golden.empty()) << "cannot read " << VIRR_SHOW_GOLDEN;
    for (const Case& c : cases) {
        TempDir temp;
        Recorder r;
        headless_show(W, H);
        if (!c.sound) {
            SoundKitSettings off{};
            off.no_sound = true;
            sound_kit_choose(off);
        }
        headless_sound.latency_ms = int32_t(LATENCY_MS);
        headless_set_present_sink(show_sink, &r);
        demo_run();
        headless_set_present_sink(nullptr, nullptr);
        display_shutdown();

        EXPECT_EQ(demo_sound_latency_ms, c.sound ? LATENCY_MS : 0u) << c.label;
        if (c.sound) {
            EXPECT_EQ(demo_start_ms, headless_sound.play_ms + LATENCY_MS);
        }
        for (const Golden& g : golden) {
            const Recorder::Frame* match = nullptr;
            for (const Recorder::Frame& f : r.frames)
                if (f.segment == g.segment && f.t == g.t) match = &f;
            if (!match) {
                ADD_FAILURE() << c.label << ": no frame at segment " << g.segment << " t " << g.t;
                continue;
            }
            EXPECT_EQ(match->hash, g.hash) << c.label << ": segment " << g.segment << " t " << g.t;
            const int64_t later = g.segment == DEMO_LOADING ? 0 : c.presents_later * STEP_TICKS;
            EXPECT_EQ(match->tick, g.tick + later) << c.label << ": segment " << g.segment << " t " << g.t;
        }
    }
}

struct LoadingEscape {
    int32_t frames_after_loading = 0;
};

void loading_escape_sink(const HeadlessFrame&, void* user) {
    if (demo_segment != DEMO_LOADING) static_cast<LoadingEscape*>(user)->frames_after_loading++;
}

// Escape typed while loading is remembered and honoured at the first frame of segment 1,
// before anything of the show is drawn; the music had started and is stopped again.
TEST(Show, EscapeDuringLoadingEndsAtTheFirstFrameOfSegmentOne) {
    if (pack_missing()) GTEST_SKIP() << "no virr.dat beside the test program";
    TempDir temp;
    LoadingEscape record;
    headless_show(W, H);
    headless_push_window_char(27);
    headless_set_present_sink(loading_escape_sink, &record);
    demo_run();
    headless_set_present_sink(nullptr, nullptr);
    display_shutdown();
    EXPECT_EQ(record.frames_after_loading, 0);
    EXPECT_EQ(headless_sound.play_calls, 1);
    EXPECT_FALSE(headless_sound.playing);
    EXPECT_FALSE(std::filesystem::exists("shoot.jpg"));
}

struct LoadingKeys {
    std::vector<uint16_t> window_chars;  // typed into the window while the song decodes
    std::vector<int> console_keys;       // typed into the terminal meanwhile
    bool typed = false;
    std::vector<uint32_t> loading_frame;  // the last frame of the loading screen
    double shot_vs_loading = -1, shot_vs_black = -1;
    bool segment_one_seen = false;
};

void loading_keys_sink(const HeadlessFrame& f, void* user) {
    LoadingKeys& r = *static_cast<LoadingKeys*>(user);
    if (demo_segment == DEMO_LOADING) {
        if (!r.typed && progress_bar_drawn > 0 && progress_bar_drawn < 100) {
            for (uint16_t ch : r.window_chars) headless_push_window_char(ch);
            for (int key : r.console_keys) headless_push_console_key(key);
            r.typed = true;
        }
        r.loading_frame = frame_pixels(f);
        return;
    }
    // Segment 1's first frame: its key poll came before it was drawn.
    if (r.segment_one_seen) return;
    r.segment_one_seen = true;
    r.shot_vs_loading = shot_difference(r.loading_frame);
    r.shot_vs_black = shot_difference(std::vector<uint32_t>(size_t(W) * H, 0));
    headless_push_window_char(27);
}

// Keys typed while the song decodes neither cut it nor get lost: the whole song plays, and
// S takes its screenshot at the first frame of segment 1, of the loading picture still on
// screen then.
TEST(Show, KeysTypedDuringLoadingKeepTheWholeSongAndTheirEffects) {
    if (pack_missing()) GTEST_SKIP() << "no virr.dat beside the test program";
    struct Case {
        const char* label;
        std::vector<uint16_t> window_chars;
        std::vector<int> console_keys;
        bool shot;
    };
    const Case cases[] = {{"none", {}, {}, false},
                          {"S in the window", {'S'}, {}, true},
                          {"x in the window", {'x'}, {}, false},
                          {"s x on the terminal", {}, {'s', 'x'}, true}};
    size_t whole_song = 0;
    for (const Case& c : cases) {
        TempDir temp;
        LoadingKeys record;
        record.window_chars = c.window_chars;
        record.console_keys = c.console_keys;
        headless_show(W, H);
        headless_set_present_sink(loading_keys_sink, &record);
        demo_run();
        headless_set_present_sink(nullptr, nullptr);
        display_shutdown();

        EXPECT_TRUE(record.typed) << c.label;
        if (whole_song == 0) whole_song = headless_sound.pcm.size();
        EXPECT_GT(headless_sound.pcm.size(), 0u) << c.label;
        EXPECT_EQ(headless_sound.pcm.size(), whole_song) << c.label;
        EXPECT_EQ(headless_sound.play_calls, 1) << c.label;
        ASSERT_TRUE(record.segment_one_seen) << c.label;
        EXPECT_EQ(std::filesystem::exists("shoot.jpg"), c.shot) << c.label;
        if (!c.shot) continue;
        EXPECT_GE(record.shot_vs_loading, 0.0) << c.label;
        EXPECT_LT(record.shot_vs_loading, record.shot_vs_black / 4) << c.label;
    }
}

// The entry's exit statuses around the show: 0 after Escape, 1 when the window is closed
// while loading.
TEST(Show, ExitStatuses) {
    if (pack_missing()) GTEST_SKIP() << "no virr.dat beside the test program";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headless_reset();
            headless_set_modes({{W, H, 32}});
            headless_push_window_char(27);
            std::exit(shell_main());
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            headless_reset();
            headless_set_modes({{W, H, 32}});
            headless_push_window_close();
            std::exit(shell_main());
        },
        ::testing::ExitedWithCode(1), "");
}

// The command line makes the dialog's choices itself: no dialog, the listed mode, a window
// kept on top, no sound.
TEST(Show, CommandLineChoosesWithoutTheDialog) {
    if (pack_missing()) GTEST_SKIP() << "no virr.dat beside the test program";
    headless_reset();
    headless_set_modes({{W, H, 16}, {W, H, 32}, {320, 240, 32}});
    headless_push_window_char(27);  // the show ends as soon as it has loaded
    const char* argv[] = {"virrastel", "--mode", "160x120", "--window", "--always-on-top", "--no-sound"};
    EXPECT_EQ(entry_main(6, const_cast<char**>(argv)), 0);
    EXPECT_FALSE(headless_dialog_record().shown);
    EXPECT_EQ(selected_mode, 1);  // no depth given: the last listed of that size
    EXPECT_EQ(windowed_mode, 1);
    EXPECT_EQ(always_on_top, 1);
    EXPECT_FALSE(headless_window().fullscreen);
    EXPECT_TRUE(headless_window().always_on_top);
    EXPECT_EQ(screen_width, W);
    EXPECT_FALSE(headless_sound.initialised);
    headless_reset();
    headless_sound_reset();  // the choice would outlive the test
}

}  // namespace
