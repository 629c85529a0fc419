/*
 * Provides the music tests with MP3 fixtures: sine tones encoded to MP3, files in one scratch
 * folder for the whole test program, and a reference decode through libmpg123. It also sets up a
 * fake loading screen. That screen points the shared screen, picture, bar and driver globals at
 * fixture state, and its present hook appends both bar counters to present_log.
 * fixture_loading_screen must run before each test that checks the bars.
 */
#include "mp3_fixture.h"

#include <mpg123.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "content/lib/mp3_encode.h"
#include "support/scratch.h"

std::vector<int16_t> fixture_tone(int channels, int rate, double seconds) {
    // The frame count is truncated, so 2.0 s at 22050 Hz gives 44100 frames.
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> pcm(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c) {
            // Channel 0 carries 440 Hz and any other channel 660 Hz, each with a partial at 3.5
            // times that frequency; the peak of 9000 + 3000 stays well inside int16.
            const double f = c == 0 ? 440.0 : 660.0;
            pcm[i * channels + c] = static_cast<int16_t>(
                9000 * std::sin(2 * M_PI * f * t) + 3000 * std::sin(2 * M_PI * 3.5 * f * t));
        }
    }
    return pcm;
}

std::vector<uint8_t> fixture_mp3(int channels, int rate, int kbps, double seconds) {
    const std::vector<int16_t> pcm = fixture_tone(channels, rate, seconds);
    // The encoder takes a frame count, hence the division by the channel count.
    return mp3_encode(pcm.data(), pcm.size() / channels, channels, rate, kbps);
}

namespace {
// One folder for the whole test program, gone when it ends.
Scratch scratch{"virr_music"};
}  // namespace

std::string fixture_write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = scratch.path(name);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<uint8_t> fixture_read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ReferenceDecode fixture_reference_decode(const std::string& path) {
    ReferenceDecode out{{}, 0, 0};
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h || mpg123_open(h, path.c_str()) != MPG123_OK) throw std::runtime_error("reference open");
    int encoding = 0;
    mpg123_getformat(h, &out.rate, &out.channels, &encoding);
    // The output format is locked to signed 16-bit at the stream's own rate and channels, so the
    // bytes can be compared with the loader's PCM.
    mpg123_format_none(h);
    mpg123_format(h, out.rate, out.channels, MPG123_ENC_SIGNED_16);
    unsigned char buffer[16384];
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(h, buffer, sizeof buffer, &done);
        out.pcm.insert(out.pcm.end(), buffer, buffer + done);
        // Bytes that come with MPG123_NEW_FORMAT are kept. Any other code except MPG123_OK,
        // including the end of the stream, stops the loop.
        if (rc == MPG123_NEW_FORMAT) continue;
        if (rc != MPG123_OK) break;
    }
    mpg123_close(h);
    mpg123_delete(h);
    return out;
}

#include "demo/progress.h"
#include "music/music.h"
#include "resources/memory.h"
#include "shell/raster_driver.h"

PresentLog present_log;
std::vector<uint32_t> fixture_picture;

namespace {
RasterDriver fixture_driver;
void fixture_present(const uint32_t*) {
    present_log.bar.push_back(progress_bar_drawn);
    present_log.load_bar.push_back(load_progress_bar_drawn);
}
}  // namespace

void fixture_loading_screen(int width, int height) {
    screen_width = width;
    screen_height = height;
    fixture_picture.assign(static_cast<size_t>(width) * height, 0);
    progress_picture = fixture_picture.data();
    progress_bar_drawn = 0;
    load_progress_bar_drawn = 0;
    present_log = {};
    // The driver is reset each time, so no hook from an earlier test survives.
    fixture_driver = RasterDriver{};
    fixture_driver.name = "test driver";
    fixture_driver.present = fixture_present;
    current_driver = &fixture_driver;
    music_progress = progress_bar;
}
