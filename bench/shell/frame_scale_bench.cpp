// Scaling frames into a 1920 x 1080 screen as the SDL layer presents them: the default
// 320 x 240 (4x, then linear to 1440 x 1080), 640 x 480 (2x, then linear), and a 960 x 540
// frame at exactly 2x, beside a memcpy of the 1920 x 1080 output.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/sdl/frame_scale.h"

namespace {

void scale(benchmark::State& state) {
    const int32_t sw = int32_t(state.range(0)), sh = int32_t(state.range(1));
    int32_t dw = 0, dh = 0;
    frame_scale_fit(sw, sh, 1920, 1080, &dw, &dh);
    std::vector<uint32_t> src(size_t(sw) * size_t(sh));
    uint32_t x = 12345;
    for (uint32_t& v : src) v = (x = x * 1664525 + 1013904223) >> 8;
    std::vector<uint32_t> dst(1920 * 1080);
    FrameScale tables;
    for (auto _ : state) {
        frame_scale_run(tables, src.data(), sw, sh, sw, dst.data(), dw, dh, 1920);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * dw * dh * 4);
}
BENCHMARK(scale)->Args({320, 240})->Args({640, 480})->Args({960, 540})->Unit(benchmark::kMillisecond);

void memcpy_screen(benchmark::State& state) {
    std::vector<uint32_t> src(1920 * 1080, 7), dst(1920 * 1080);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), dst.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1920 * 1080 * 4);
}
BENCHMARK(memcpy_screen)->Unit(benchmark::kMillisecond);

}  // namespace
