// The 2D operations over a 1920 x 1080 frame, beside memcpy of the same bytes. Each reports
// the frame's bytes per second; the *_reference rows show the plain per-channel kernels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "resources/blit.h"
#include "resources/blit_rows.h"

namespace {

constexpr uint32_t WIDTH = 1920, HEIGHT = 1080, PIXELS = WIDTH * HEIGHT, BYTES = PIXELS * 4;

// One source, an 8-bit map and one destination, each 1920 x 1080, also wrapped as Images for the
// image_* calls.
struct Frames {
    std::vector<uint32_t> src, map, dst;
    Image src_image, map_image, dst_image;
    Frames() : src(PIXELS), map(PIXELS), dst(PIXELS) {
        std::mt19937 rng(1);
        for (uint32_t i = 0; i < PIXELS; i++) {
            // About one pixel in eight is zero; the others keep only 24 colour bits.
            src[i] = rng() % 8 == 0 ? 0 : rng() & 0xFFFFFF;  // some colour-keyed pixels
            map[i] = rng() & 0xFF;
            dst[i] = rng() & 0xFFFFFF;
        }
        src_image = image_wrap(WIDTH, HEIGHT, src.data());
        map_image = image_wrap(WIDTH, HEIGHT, map.data());
        dst_image = image_wrap(WIDTH, HEIGHT, dst.data());
    }
};

// Built on first use and shared by every benchmark, so dst keeps whatever the previous operation
// wrote.
Frames& frames() {
    static Frames f;
    return f;
}

template <class Op>
void run(benchmark::State& state, Op op) {
    Frames& f = frames();
    for (auto _ : state) {
        op(f);
        benchmark::ClobberMemory();
    }
    // Every operation is credited with one frame's bytes, 8,294,400 per iteration, however many
    // buffers it reads.
    state.SetBytesProcessed(int64_t(state.iterations()) * BYTES);
}

void BM_memcpy(benchmark::State& s) { run(s, [](Frames& f) { std::memcpy(f.dst.data(), f.src.data(), BYTES); }); }
// pixels_copy and pixels_fill take a byte count, while pixels_invert takes a pixel count.
void BM_pixels_copy(benchmark::State& s) { run(s, [](Frames& f) { pixels_copy(f.dst.data(), f.src.data(), BYTES); }); }
void BM_pixels_fill(benchmark::State& s) { run(s, [](Frames& f) { pixels_fill(f.dst.data(), 0x123456, BYTES); }); }
void BM_pixels_invert(benchmark::State& s) {
    run(s, [](Frames& f) { pixels_invert(f.src.data(), f.dst.data(), PIXELS); });
}
void BM_image_blit_keyed(benchmark::State& s) {
    run(s, [](Frames& f) { image_blit_keyed(0, 0, f.src_image, f.dst_image); });
}
void BM_image_blit_fade(benchmark::State& s) {
    run(s, [](Frames& f) { image_blit_fade(0, 0, 100, f.src_image, f.dst_image); });
}
void BM_image_blit_fade_map(benchmark::State& s) {
    run(s, [](Frames& f) { image_blit_fade_map(0, 0, -40, f.src_image, f.map_image, f.dst_image); });
}
void BM_image_blit_add(benchmark::State& s) {
    // 128 on each channel matches the 0x808080 passed to the add reference, so both rows do the
    // same work.
    run(s, [](Frames& f) { image_blit_add(0, 0, f.src_image, f.dst_image, 128, 128, 128); });
}

// The reference kernels treat the whole frame as one row of PIXELS pixels.
void BM_invert_reference(benchmark::State& s) {
    run(s, [](Frames& f) { blit_row_invert_reference(f.src.data(), f.dst.data(), PIXELS); });
}
void BM_keyed_reference(benchmark::State& s) {
    run(s, [](Frames& f) { blit_row_keyed_reference(f.src.data(), f.dst.data(), PIXELS); });
}
void BM_fade_reference(benchmark::State& s) {
    run(s, [](Frames& f) { blit_row_fade_reference(f.src.data(), f.dst.data(), PIXELS, 100); });
}
void BM_fade_map_reference(benchmark::State& s) {
    run(s, [](Frames& f) { blit_row_fade_map_reference(f.src.data(), f.map.data(), f.dst.data(), PIXELS, -40); });
}
void BM_add_reference(benchmark::State& s) {
    run(s, [](Frames& f) { blit_row_add_reference(f.src.data(), f.dst.data(), PIXELS, 0x808080); });
}

}  // namespace

BENCHMARK(BM_memcpy);
BENCHMARK(BM_pixels_copy);
BENCHMARK(BM_pixels_fill);
BENCHMARK(BM_pixels_invert);
BENCHMARK(BM_image_blit_keyed);
BENCHMARK(BM_image_blit_fade);
BENCHMARK(BM_image_blit_fade_map);
BENCHMARK(BM_image_blit_add);
BENCHMARK(BM_invert_reference);
BENCHMARK(BM_keyed_reference);
BENCHMARK(BM_fade_reference);
BENCHMARK(BM_fade_map_reference);
BENCHMARK(BM_add_reference);
