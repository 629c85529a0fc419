// The five frame conversions on a 1920 x 1080 frame beside a plain memcpy of the same
// frame. Bytes are counted on the 32-bit source side, so the rates compare directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/raster_driver.h"

namespace {

constexpr int32_t WIDTH = 1920, HEIGHT = 1080, PIXELS = WIDTH * HEIGHT;

const std::vector<uint32_t>& frame() {
    static std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> p(PIXELS);
        uint32_t x = 12345;
        // A linear congruential step; the shift keeps 24 bits, so each pixel's top byte is zero.
        // The frame is built once and reused.
        for (uint32_t& v : p) v = (x = x * 1664525 + 1013904223) >> 8;
        return p;
    }();
    return pixels;
}

using Conversion = void (*)(uint8_t*, const uint32_t*, int32_t);

void run(benchmark::State& state, Conversion convert) {
    // The headless layer is reset before each conversion runs.
    headless_reset();
    const std::vector<uint32_t>& src = frame();
    // Four bytes per pixel, so the output of every conversion fits.
    std::vector<uint8_t> dst(size_t(PIXELS) * 4);
    for (auto _ : state) {
        convert(dst.data(), src.data(), PIXELS);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * PIXELS * 4);
}

// A plain copy with the Conversion signature, so it runs through the same run loop.
void memcpy_frame(uint8_t* dst, const uint32_t* src, int32_t count) {
    std::memcpy(dst, src, size_t(count) * 4);
}

}  // namespace

BENCHMARK_CAPTURE(run, memcpy, memcpy_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, to_32bpp, convert_to_32bpp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, to_24bpp, convert_to_24bpp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, to_16bpp, convert_to_16bpp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, to_15bpp, convert_to_15bpp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, to_8bpp, convert_to_8bpp)->Unit(benchmark::kMicrosecond);
