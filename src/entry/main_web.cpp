// The page's program: the demo's entry on the web layer, with what the page's address asks:
//   autostart=1&size=WxH  start without the form (sound=0: silent)
//   report=1              <pre id="virr-report">: "segment S, frame F, fps X" over the last
//                         second, and a line per segment when it ends (with the show's own
//                         time per frame, the canvas's, and the wait for the browser's next
//                         animation frame)
//   test=T1,T2,...        the clock steps `step` show ticks per frame (default 1, as a 60 fps
//                         capture); the frames at those ticks are hashed, "tick T: HASH"
//   threads=N             draw on N threads (1: one); page.js reads it, and gives one thread
//                         where the page is not cross-origin isolated. The report and the
//                         test's lines begin with "threads N".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "demo/demo.h"
#include "entry/entry.h"
#include "platform/web/web.h"
#include "resources/frame_hash.h"
#include "resources/thread_pool.h"

namespace {

struct PageRun {
    bool report = false;
    bool test = false;
    int64_t step_ticks = 1;         // show ticks per frame in a test
    std::vector<int64_t> ticks;     // ticks to hash, ascending
    size_t next_tick = 0;
    int64_t frame = 0;              // frames presented since the page started
    // The report's figures: the current segment, the frames of its last second, its start.
    int32_t segment = DEMO_STOPPED;
    int64_t segment_frames = 0;
    double segment_start_ms = 0;
    // The segment's frames, summed: the show's drawing, the canvas's conversion and upload,
    // the wait for the browser's next animation frame.
    double drawing_ms = 0, canvas_ms = 0, waiting_ms = 0;
    std::vector<double> last_second;  // present times within the last second
    double live_written_ms = -1e9;
    bool done = false;
};

PageRun run;

void segment_close(double now) {
    if (run.segment < 1 || run.segment > 5 || run.segment_frames == 0) return;
    const double seconds = (now - run.segment_start_ms) / 1000.0;
    const double frames = double(run.segment_frames);
    char line[160];
    std::snprintf(line, sizeof line,
                  "segment %d: %lld frames, %.1f fps (drawing %.2f ms, canvas %.2f ms, waiting %.2f ms a frame)",
                  run.segment, (long long)run.segment_frames, seconds > 0 ? frames / seconds : 0.0,
                  run.drawing_ms / frames, run.canvas_ms / frames, run.waiting_ms / frames);
    web_report_append(line);
}

void report_frame(double now) {
    // The last present's parts, and the show's drawing since it returned.
    const WebPresentTimes last = web_present_times();
    const bool shown = last.returned_ms > 0;
    if (demo_segment != run.segment) {
        segment_close(now);
        run.segment = demo_segment;
        run.segment_frames = 0;
        run.segment_start_ms = now;
        run.drawing_ms = run.canvas_ms = run.waiting_ms = 0;
        // After the last segment the figures are complete.
        if (run.segment == DEMO_END_SCREEN && !run.test && !run.done) {
            run.done = true;
            web_report_done();
        }
    }
    run.segment_frames++;
    if (shown) {
        run.drawing_ms += now - last.returned_ms;
        run.canvas_ms += last.canvas_ms - last.began_ms;
        run.waiting_ms += last.returned_ms - last.canvas_ms;
    }
    run.last_second.push_back(now);
    const auto old = std::find_if(run.last_second.begin(), run.last_second.end(),
                                  [now](double t) { return t > now - 1000.0; });
    run.last_second.erase(run.last_second.begin(), old);
    if (now - run.live_written_ms < 250.0) return;  // the page need not redraw it every frame
    run.live_written_ms = now;
    char line[96];
    std::snprintf(line, sizeof line, "segment %d, frame %lld, fps %zu", run.segment, (long long)run.frame,
                  run.last_second.size());
    web_report_live(line);
}

void test_frame(const WebFrame& frame) {
    const int64_t tick = run.frame * run.step_ticks;
    while (run.next_tick < run.ticks.size() && run.ticks[run.next_tick] < tick) run.next_tick++;
    if (run.next_tick < run.ticks.size() && run.ticks[run.next_tick] == tick) {
        char line[64];
        std::snprintf(line, sizeof line, "tick %lld: %016llx", (long long)tick,
                      (unsigned long long)frame_hash(frame.pixels, frame.width * 4, frame.height,
                                                          size_t(frame.pitch)));
        web_report_append(line);
        run.next_tick++;
    }
    if (run.next_tick == run.ticks.size() && !run.done) {
        run.done = true;
        web_report_done();
        web_push_window_char(27);  // nothing more to see: Escape
    }
}

void page_present(const WebFrame& frame, void*) {
    if (run.frame == 0) {
        // The pool is up with the display by now.
        char line[96];
        std::snprintf(line, sizeof line, "threads %d%s", pool_threads,
                      web_isolated() ? "" : " (the page is not cross-origin isolated)");
        web_report_append(line);
    }
    if (run.report) report_frame(web_real_ms());
    if (run.test) test_frame(frame);
    run.frame++;
}

// "WxH" with both at least 1; false otherwise.
bool size_parse(const char* text, int32_t* width, int32_t* height) {
    char extra = 0;
    return std::sscanf(text, "%dx%d%c", width, height, &extra) == 2 && *width >= 1 && *height >= 1 &&
           *width <= 16384 && *height <= 16384;
}

void page_options() {
    char value[4096];
    if (web_page_param("autostart", value, sizeof value) && std::strcmp(value, "0") != 0) {
        int32_t width = 320, height = 240;
        if (web_page_param("size", value, sizeof value) && !size_parse(value, &width, &height))
            width = 320, height = 240;
        const bool sound = !(web_page_param("sound", value, sizeof value) && std::strcmp(value, "0") == 0);
        web_autostart(width, height, sound);
    }
    run.report = web_page_param("report", value, sizeof value) && std::strcmp(value, "0") != 0;
    if (web_page_param("test", value, sizeof value)) {
        run.test = true;
        for (char* p = value; *p;) {
            char* end = nullptr;
            const long long tick = std::strtoll(p, &end, 10);
            if (end == p) break;
            if (tick >= 0) run.ticks.push_back(tick);
            p = *end == ',' ? end + 1 : end;
        }
        std::sort(run.ticks.begin(), run.ticks.end());
        if (web_page_param("step", value, sizeof value)) run.step_ticks = std::clamp(std::atoll(value), 1LL, 1000000LL);
        // step ticks of 1/60 s a frame: k frames read floor(k * step * 1000 / 60) ms.
        web_clock_step_per_present(uint32_t(run.step_ticks * 1000), 60);
    }
    if (run.report || run.test) {
        web_report_open();
        web_set_present_hook(page_present, nullptr);
    }
}

}  // namespace

int main() {
    page_options();
    pool_threads_option = web_threads();
    // The canvas's conversion in strips too.
    web_set_rows_runner([](int32_t rows, WebRowsWork work, void* context) { pool_run(rows, pool_strips(), work, context); });
    // Once asyncify has unwound and rewound main, its return value reaches no one: exit()
    // is what tells the page the show is over.
    std::exit(shell_main());
}
