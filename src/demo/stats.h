// Frame times as the viewer saw them. With VIRR_STATS=1 the demo prints on standard error at
// exit one line per segment shown (and one for the end picture), then the time from Start!
// to the first frame of the show and the sound latency the clock waited for.
#pragma once
#include <cstdint>
#include <string>

// Starts an empty record when VIRR_STATS is 1 (else every call below does nothing);
// `start_us` is when Start! was pressed (plat_clock_us), 0 for now.
void stats_begin(uint64_t start_us);
// After each frame of the show is presented; demo_segment says where it belongs.
void stats_frame_shown();
// The report as printed at exit: "segment N: F frames, mean X ms, median Y ms, p99 Z ms,
// longest W ms" per segment, "end picture: ..." in the same shape, "start to first frame:
// S ms", "sound latency: L ms" (how long the clock's start waited for the first sample).
// A frame's time is the time since the frame before it; the show's first has none.
std::string stats_report();
