/*
 * Records per-segment frame times when VIRR_STATS is 1 and formats them into the report printed on
 * standard error at exit. stats_begin resets the single file-scope record and registers the exit
 * printer at most once per process. stats_frame_shown stamps each presented frame into the slot of
 * the current demo_segment. stats_report sorts a copy of each slot's times to derive its mean,
 * median, 99th percentile and longest. All three read the shared record, so until stats_begin
 * enables it the other two do nothing.
 */
#include "demo/stats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "demo/demo.h"
#include "platform/platform.h"

namespace {

struct FrameStats {
    bool enabled = false;
    uint64_t start_us = 0, first_us = 0, last_us = 0;
    bool shown_any = false;
    int32_t frames[DEMO_END_SCREEN + 1] = {};
    // Indexed by demo_segment from 1 to DEMO_END_SCREEN, so slot 0 stays empty; each entry is the
    // gap in microseconds since the previously shown frame.
    std::vector<uint32_t> times_us[DEMO_END_SCREEN + 1];  // per segment; 6: the end picture
};
FrameStats stats;

void stats_print() { std::fputs(stats_report().c_str(), stderr); }

}  // namespace

void stats_begin(uint64_t start_us) {
    // Keeps a second stats_begin from registering stats_print again, which would print the report
    // twice at exit.
    static bool printing_at_exit = false;
    const char* setting = std::getenv("VIRR_STATS");
    stats = FrameStats{};
    stats.enabled = setting && std::strcmp(setting, "1") == 0;
    if (!stats.enabled) return;
    stats.start_us = start_us ? start_us : plat_clock_us();
    // At exit, so that every way out of the show (Escape, the close box) reports.
    if (!printing_at_exit) std::atexit(stats_print);
    printing_at_exit = true;
}

void stats_frame_shown() {
    if (!stats.enabled || demo_segment < 1 || demo_segment > DEMO_END_SCREEN) return;
    const uint64_t now = plat_clock_us();
    if (!stats.shown_any) {
        stats.first_us = now;
        stats.shown_any = true;
    } else {
        // The gap is charged to the segment of the new frame, even when the frame before it
        // belonged to another segment; the clamp caps one gap at UINT32_MAX microseconds, about
        // 71.6 minutes.
        stats.times_us[demo_segment].push_back(uint32_t(std::min<uint64_t>(now - stats.last_us, UINT32_MAX)));
    }
    stats.frames[demo_segment]++;
    stats.last_us = now;
}

std::string stats_report() {
    if (!stats.enabled) return {};
    std::string report;
    char line[200];
    for (int32_t k = 1; k <= DEMO_END_SCREEN; k++) {
        if (stats.frames[k] == 0) continue;
        std::vector<uint32_t> t = stats.times_us[k];
        std::sort(t.begin(), t.end());
        double mean = 0, median = 0, p99 = 0, longest = 0;
        // A segment can have frames but no times when its only frame was the first of the show;
        // its figures then stay 0.
        if (!t.empty()) {
            uint64_t sum = 0;
            for (uint32_t v : t) sum += v;
            mean = double(sum) / double(t.size());
            // An even count averages the two middle times, for example {4, 6, 9, 12} gives (6 + 9)
            // / 2 = 7.5.
            median = t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + double(t[t.size() / 2])) / 2;
            // Nearest rank: the smallest time that at least 99% of the frames do not exceed.
            p99 = t[(t.size() * 99 + 99) / 100 - 1];
            longest = t.back();
        }
        char name[32];
        if (k == DEMO_END_SCREEN)
            std::snprintf(name, sizeof name, "end picture");
        else
            std::snprintf(name, sizeof name, "segment %d", int(k));
        std::snprintf(line, sizeof line,
                      "%s: %d frames, mean %.2f ms, median %.2f ms, p99 %.2f ms, longest %.2f ms\n",
                      name, int(stats.frames[k]), mean / 1000, median / 1000, p99 / 1000, longest / 1000);
        report += line;
    }
    // Without a single frame shown, first_us is still 0, so the start-to-first-frame line is left
    // out.
    if (stats.shown_any) {
        std::snprintf(line, sizeof line, "start to first frame: %.0f ms\n",
                      double(stats.first_us - stats.start_us) / 1000);
        report += line;
        // What the clock waited for the sound, so that a lag heard can be told from one drawn.
        std::snprintf(line, sizeof line, "sound latency: %u ms\n", unsigned(demo_sound_latency_ms));
        report += line;
    }
    return report;
}
