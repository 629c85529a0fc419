// MP3 fixtures made in the test: generated tones encoded with LAME, written to a scratch
// folder, and a reference decode straight through libmpg123.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Two tones (different on each side when stereo), interleaved, never silent.
std::vector<int16_t> fixture_tone(int channels, int rate, double seconds);
std::vector<uint8_t> fixture_mp3(int channels, int rate, int kbps, double seconds);
// Writes bytes to a file in the test's scratch folder (lower-case path); returns the path.
std::string fixture_write(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> fixture_read(const std::string& path);

struct ReferenceDecode {
    std::vector<uint8_t> pcm;  // 16-bit signed, interleaved
    long rate;
    int channels;
};
// The whole file through libmpg123's own file reader, 16-bit, in the stream's own channels.
ReferenceDecode fixture_reference_decode(const std::string& path);

// A loading screen for the bars: screen size, a zeroed loading picture, both bars at 0, and a
// driver whose present records where each bar stood.
struct PresentLog {
    std::vector<int32_t> bar;       // progress_bar_drawn at each present
    std::vector<int32_t> load_bar;  // load_progress_bar_drawn at each present
};
extern PresentLog present_log;
extern std::vector<uint32_t> fixture_picture;
void fixture_loading_screen(int width, int height);
