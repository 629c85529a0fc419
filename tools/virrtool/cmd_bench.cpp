// virrtool bench: time per frame of every segment. The show is loaded as for real, then
// each segment draws N frames at times spread evenly over its length, each converted into
// a 32-bit memory surface as a present does, with nothing shown.
#include <chrono>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "demo/demo.h"
#include "demo/script.h"
#include "music/music.h"
#include "platform/headless/headless.h"
#include "resources/thread_pool.h"
#include "resources/blit.h"
#include "resources/frame_list.h"
#include "shell/display.h"
#include "shell/raster_driver.h"
#include "shell/shell.h"
#include "virrtool/command.h"
#include "virrtool/headless_show.h"

namespace {

int run_bench(int argc, char** argv);

VirrCommand bench_command(
    "bench", "time per frame of every segment of the show",
    "virrtool bench --size WxH [--frames N] [--threads N] [--segment N]\n"
    "  Loads the show on the headless layer at W x H, 32 bits, and draws N frames per\n"
    "  segment (default 300) spread evenly over each segment's length, each converted into\n"
    "  a 32-bit surface. Prints the time of one frame copy, then one line per segment and\n"
    "  an overall line. --threads draws each frame on that many threads side by side\n"
    "  (default: one per core); --segment times that segment alone (for a profile).",
    run_bench);

// The headless clock reads whole milliseconds: the first one whose reading truncates to
// `ticks` (1050 ms reads as 62.99... ticks, so the rounded-up division is not always enough).
void clock_to_ticks(int64_t ticks) {
    uint32_t ms = uint32_t((ticks * 1000 + 59) / 60);
    headless_clock_set(demo_start_ms + ms);
    while (int64_t(demo_clock()) < ticks) headless_clock_set(demo_start_ms + ++ms);
}

void print_line(const char* label, int64_t frames, double seconds) {
    double ms = frames ? seconds * 1000.0 / double(frames) : 0.0;
    double fps = seconds > 0 ? double(frames) / seconds : 0.0;
    std::printf("%s: %lld frames, %.3f ms/frame, %.1f fps\n", label, (long long)frames, ms, fps);
}

// What copying one frame costs on this machine, as a yardstick for the frame times: one
// memcpy on one thread, and the copy as the show draws it (in strips on every thread),
// each the best of 20.
void print_copy_speed(uint32_t frame_bytes) {
    using Clock = std::chrono::steady_clock;
    double best_memcpy = 1e9, best_strips = 1e9;
    for (int i = 0; i < 20; i++) {
        Clock::time_point begin = Clock::now();
        std::memcpy(negative_image.pixels, previous_frame.pixels, frame_bytes);
        Clock::time_point middle = Clock::now();
        pixels_copy(previous_frame.pixels, negative_image.pixels, frame_bytes);
        frame_run();
        Clock::time_point end = Clock::now();
        best_memcpy = std::min(best_memcpy, std::chrono::duration<double>(middle - begin).count());
        best_strips = std::min(best_strips, std::chrono::duration<double>(end - middle).count());
    }
    const double megabytes = frame_bytes / 1e6;
    std::printf("frame copy (%.1f MB): memcpy %.3f ms (%.1f GB/s), %d threads %.3f ms (%.1f GB/s)\n", megabytes,
                best_memcpy * 1e3, megabytes / best_memcpy / 1e3, pool_threads, best_strips * 1e3,
                megabytes / best_strips / 1e3);
}

int run_bench(int argc, char** argv) {
    int32_t width = 0, height = 0, frames = 300, only_segment = 0;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // An option's value, or null at the end of the line.
        const char* given = i + 1 < argc ? argv[++i] : nullptr;
        char extra = 0;
        if (arg == "--size") {
            if (!given || !virr_parse_size(given, &width, &height))
                return virr_usage_error(bench_command, VIRR_SIZE_ERROR);
        } else if (arg == "--threads") {
            if (!given || std::sscanf(given, "%d%c", &pool_threads_option, &extra) != 1 || pool_threads_option < 1 ||
                pool_threads_option > POOL_MAX_THREADS)
                return virr_usage_error(bench_command, "--threads wants a whole number from 1 to 16");
        } else if (arg == "--segment") {
            if (!given || std::sscanf(given, "%d%c", &only_segment, &extra) != 1 || only_segment < 1 ||
                only_segment > SEGMENT_COUNT)
                return virr_usage_error(bench_command, "--segment wants a whole number from 1 to 5");
        } else if (arg == "--frames") {
            if (!given || std::sscanf(given, "%d%c", &frames, &extra) != 1 || frames < 1 || frames > 1000000)
                return virr_usage_error(bench_command, "--frames wants a whole number from 1 to 1000000");
        } else {
            return virr_usage_error(bench_command, ("unknown option " + arg).c_str());
        }
    }
    if (!width) return virr_usage_error(bench_command, "--size is required");

    // Frames go nowhere: no present sink.
    headless_show_display(width, height);
    headless_clock_set(0);
    demo_load();
    virr_data_output();
    demo_start_ms = plat_clock_ms();
    const uint32_t frame_bytes = uint32_t(screen_width) * uint32_t(screen_height) * 4;
    print_copy_speed(frame_bytes);  // before the table: both pictures are still black
    pixels_fill(negative_image.pixels, 0, frame_bytes);

    using Clock = std::chrono::steady_clock;
    double total_seconds = 0;
    int64_t total_frames = 0;
    int64_t segment_base = 0;
    for (int32_t k = 1; k <= SEGMENT_COUNT; k++) {
        const uint32_t length = segment_end(k);
        if (only_segment && k != only_segment) {
            segment_base += length;
            continue;
        }
        clock_to_ticks(segment_base);
        const int32_t segment_start = int32_t(demo_clock());
        segment_begin(k, segment_start);
        demo_segment = k;
        double seconds = 0;
        for (int32_t i = 0; i < frames; i++) {
            int32_t t = int32_t(int64_t(i) * length / frames);
            demo_segment_t = t;
            clock_to_ticks(int64_t(segment_start) + t);
            Clock::time_point begin = Clock::now();
            current_driver->clear_depth(nullptr);
            if (segment_clears_frame(k)) current_driver->clear_frame(nullptr);
            segment_draw(k, t);
            current_driver->present(nullptr);
            seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        }
        pixels_copy(previous_frame.pixels, frame_image.pixels, frame_bytes);
        segment_base = int64_t(segment_start) + length;
        char label[32];
        std::snprintf(label, sizeof label, "segment %d", k);
        print_line(label, frames, seconds);
        total_seconds += seconds;
        total_frames += frames;
    }
    print_line("overall", total_frames, total_seconds);

    music_stop(&demo_music);
    sound_stop();
    current_driver->shutdown();
    demo_segment = DEMO_STOPPED;
    display_shutdown();
    return 0;
}

}  // namespace
