// Whole-song decoding as the loading screen does it (virtual file, growing block, the bar
// after every frame) against the mpg123 command-line decoder on the same 3-minute file.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/lib/mp3_encode.h"
#include "demo/progress.h"
#include "music/music.h"
#include "resources/memory.h"
#include "shell/raster_driver.h"

namespace {

// A 3-minute 44.1 kHz stereo song at 160 kbit/s: chords, a bass line and noise bursts, so
// that the bit stream looks like music rather than a pure tone. Made once and kept in /tmp.
const std::string& bench_song() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / "virr_bench_song_180s_160k.mp3").string();
        if (std::filesystem::exists(p)) return p;
        constexpr int RATE = 44100;
        const size_t frames = size_t(RATE) * 180;
        std::vector<int16_t> pcm(frames * 2);
        uint32_t noise = 12345;
        for (size_t i = 0; i < frames; ++i) {
            const double t = double(i) / RATE;
            const double beat = std::fmod(t * 2.4, 1.0);
            const double root = 110.0 * std::pow(2.0, double(int(t / 1.667) % 4) * 3 / 12.0);
            noise = noise * 1664525u + 1013904223u;
            const double hit = (beat < 0.08 ? 1.0 - beat / 0.08 : 0.0) * (int(noise >> 16) - 32768) / 32768.0;
            const double chord = std::sin(2 * M_PI * root * 2 * t) + std::sin(2 * M_PI * root * 2.5198 * t) +
                                 std::sin(2 * M_PI * root * 2.9966 * t);
            const double bass = std::sin(2 * M_PI * root * 0.5 * t) * (1.0 - beat);
            pcm[2 * i] = int16_t(4000 * chord + 6000 * bass + 5000 * hit);
            pcm[2 * i + 1] = int16_t(4000 * chord + 6000 * bass - 5000 * hit);
        }
        const std::vector<uint8_t> mp3 = mp3_encode(pcm.data(), frames, 2, RATE, 160);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()),
                                                 std::streamsize(mp3.size()));
        return p;
    }();
    return path;
}

RasterDriver bench_driver;
std::vector<uint32_t> bench_picture;

void bench_present(const uint32_t*) {}

// What the loading screen decodes: the first block music_load allocates, the bar drawn into a
// 640 x 480 picture (the screen's own present is left out: it is the display's cost, not the
// decoder's).
void BM_MusicDecodeAll(benchmark::State& state) {
    const std::string& song = bench_song();
    const int64_t size = int64_t(std::filesystem::file_size(song));
    screen_width = 640;
    screen_height = 480;
    bench_picture.assign(640 * 480, 0);
    progress_picture = bench_picture.data();
    bench_driver.present = bench_present;
    current_driver = &bench_driver;
    music_progress = progress_bar;
    for (auto _ : state) {
        progress_bar_drawn = 0;
        const int64_t capacity = music_first_block(size);
        auto* block = static_cast<uint8_t*>(mm_alloc(uint32_t(capacity)));
        benchmark::DoNotOptimize(mp3_decode_all(song.c_str(), block, capacity));
        mm_free(mp3_output.block);
    }
    state.counters["pcm_bytes"] = double(mp3_output.length);
}
BENCHMARK(BM_MusicDecodeAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The mpg123 command decoding the same file to raw PCM on standard output.
void BM_Mpg123Command(benchmark::State& state) {
    const std::string command = "mpg123 -q -s '" + bench_song() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("mpg123 command failed");
}
BENCHMARK(BM_Mpg123Command)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The library alone, reading the file itself into one buffer: the floor for both.
// (All three are timed by the wall clock: the command spends its time in a child process.)
void BM_LibraryDirect(benchmark::State& state) {
    std::vector<unsigned char> out(64 << 20);
    for (auto _ : state) {
        mpg123_handle* h = mpg123_new(nullptr, nullptr);
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_open(h, bench_song().c_str());
        size_t total = 0, done = 0;
        int rc;
        while ((rc = mpg123_read(h, out.data() + total, 1 << 16, &done)) == MPG123_OK ||
               rc == MPG123_NEW_FORMAT)
            total += done;
        mpg123_delete(h);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_LibraryDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
