// The SDL sound kit through SDL's disk audio driver, which writes the device's stream to a
// file: what the mixer produced can be compared sample for sample.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music/music.h"
#include "platform/sound_kit.h"
#include "support/scratch.h"

namespace {

std::string disk_file() {
    static Scratch scratch{"virr_sound"};
    return scratch.path("disk.raw");
}

class SdlSoundKit : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", disk_file().c_str(), 1);
        std::filesystem::remove(disk_file());
        sound_kit_choose(SoundKitSettings{});
    }
    void TearDown() override {
        sound_stop();
        std::filesystem::remove(disk_file());
    }
};

std::vector<int16_t> read_disk_file() {
    std::ifstream in(disk_file(), std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The written stream from the first sound on (the device plays silence until the voice
// starts), once it holds at least `frames` frames, or whatever there is after 5 s.
std::vector<int16_t> wait_for_sound(size_t frames) {
    std::vector<int16_t> out;
    for (int i = 0; i < 500; ++i) {
        out = read_disk_file();
        size_t start = 0;
        while (start + 1 < out.size() && out[start] == 0 && out[start + 1] == 0) start += 2;
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(start));
        if (out.size() >= frames * 2) break;
        SDL_Delay(10);
    }
    sound_kit_stop_background();
    return out;
}

TEST_F(SdlSoundKit, PlaysTheSampleExactlyAndLoopsIt) {
    sound_start(1);
    // 700 frames, never silent, left and right different.
    std::vector<int16_t> expect(700 * 2);
    for (size_t i = 0; i < 700; ++i) {
        expect[2 * i] = static_cast<int16_t>(100 + i * 37);
        expect[2 * i + 1] = static_cast<int16_t>(-100 - static_cast<int>(i) * 41);
    }
    std::vector<int16_t> pcm = expect;
    Music music{};
    music.pcm = reinterpret_cast<uint8_t*>(pcm.data());
    music.pcm_length = static_cast<int32_t>(pcm.size() * 2);
    music.sample = sound_create_sample(music.pcm, music.pcm_length, 4, 1);
    ASSERT_NE(music.sample, 0u);
    std::fill(pcm.begin(), pcm.end(), int16_t(0));  // the kit plays its own copy

    music_play(&music, 44100);
    ASSERT_NE(music.voice, 0u);
    const std::vector<int16_t> out = wait_for_sound(2100);
    ASSERT_GE(out.size(), 2100u * 2) << "not enough written after the first sound";
    for (size_t f = 0; f < 2100; ++f) {  // three times round the loop
        ASSERT_EQ(out[2 * f], expect[2 * (f % 700)]) << "frame " << f;
        ASSERT_EQ(out[2 * f + 1], expect[2 * (f % 700) + 1]) << "frame " << f;
    }
    music_stop(&music);
    music_stop(&music);
}

TEST_F(SdlSoundKit, NoSoundChosenInTheDialogHoldsAndEveryCallIsHarmless) {
    SoundKitSettings silent{};
    silent.no_sound = true;
    sound_kit_choose(silent);
    sound_start(1);
    EXPECT_FALSE(std::filesystem::exists(disk_file()));  // no device was opened
    int16_t pcm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Music music{};
    music.sample = sound_create_sample(reinterpret_cast<uint8_t*>(pcm), sizeof pcm, 4, 1);
    EXPECT_EQ(music.sample, 0u);
    music_play(&music, 44100);
    EXPECT_EQ(music.voice, 0u);
    music_stop(&music);
    sound_stop();
    sound_stop();
}

// The disk driver takes a device's name as the file it writes: the chosen device is the one
// that plays, though start-up comes after the choice.
TEST_F(SdlSoundKit, TheDeviceChosenInTheDialogIsTheOneOpened) {
    const std::string chosen = disk_file() + ".chosen";
    SoundKitSettings device{};
    std::snprintf(device.device_name, sizeof device.device_name, "%s", chosen.c_str());
    sound_kit_choose(device);
    sound_start(1);
    EXPECT_TRUE(std::filesystem::exists(chosen));
    EXPECT_FALSE(std::filesystem::exists(disk_file()));
    sound_stop();
    std::filesystem::remove(chosen);
}

TEST_F(SdlSoundKit, HalfVolumeAndFullPanningScaleTheSides) {
    sound_start(1);
    std::vector<int16_t> pcm(256 * 2, 20000);
    const uint32_t sample =
        sound_create_sample(reinterpret_cast<uint8_t*>(pcm.data()), int32_t(pcm.size() * 2), 4, 1);
    sound_kit_open_channels(1);
    ASSERT_NE(sound_kit_play_sample(sample, 0, 0, 44100, 32, 0), 0u);  // half level, left only
    const std::vector<int16_t> out = wait_for_sound(512);
    ASSERT_GT(out.size(), 512u);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[510], 10000);
}

}  // namespace

namespace {

// A 22050 Hz song on the 44100 Hz stream: every second output frame lies halfway between two
// of the song's frames, and the loop joins the last frame to the first.
TEST_F(SdlSoundKit, AVoiceAtHalfTheDeviceRateIsInterpolated) {
    sound_start(1);
    std::vector<int16_t> pcm;
    for (int16_t v : {1000, 3000, 7000, -1000, -32767, 32767}) pcm.insert(pcm.end(), {v, int16_t(-v)});
    const uint32_t sample =
        sound_create_sample(reinterpret_cast<uint8_t*>(pcm.data()), int32_t(pcm.size() * 2), 4, 1);
    sound_kit_open_channels(1);
    ASSERT_NE(sound_kit_play_sample(sample, 0, 0, 22050, 64, 128), 0u);
    const std::vector<int16_t> out = wait_for_sound(512);
    // Halfway values round toward minus infinity; the full-scale step must not overflow.
    const int16_t want_left[] = {1000,   2000,   3000, 5000,  7000,  3000, -1000,
                                 -16884, -32767, 0,    32767, 16883, 1000};
    const int16_t want_right[] = {-1000, -2000, -3000, -5000,  -7000,  -3000, 1000,
                                  16883, 32767, 0,     -32767, -16884, -1000};
    ASSERT_GT(out.size(), 2 * std::size(want_left));
    for (size_t i = 0; i < std::size(want_left); ++i) {
        EXPECT_EQ(out[2 * i], want_left[i]) << "frame " << i;
        EXPECT_EQ(out[2 * i + 1], want_right[i]) << "frame " << i;
    }
}

}  // namespace

namespace {

// No sound device: ALSA reading an empty configuration has no "default" to open, as on a
// machine without a card. The kit says so in one line (not ALSA's own eight) and stays
// silent; the latency it reports is then 0, and the device's buffer once one is open.
TEST_F(SdlSoundKit, WithoutADeviceOneLineSaysTheShowPlaysSilent) {
    const std::string empty = disk_file() + ".asoundrc";
    std::ofstream(empty).close();
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", empty.c_str(), 1);
    testing::internal::CaptureStderr();
    sound_start(1);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("ALSA_CONFIG_PATH");
    std::filesystem::remove(empty);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("sound: no output device (", 0), 0u) << err;
    EXPECT_NE(err.find("); the show plays silent\n"), std::string::npos) << err;
    EXPECT_EQ(sound_kit_output_latency_ms(), 0);
    sound_stop();

    setenv("SDL_AUDIODRIVER", "disk", 1);
    sound_start(1);
    EXPECT_EQ(sound_kit_output_latency_ms(), 23);  // 1024 frames at 44.1 kHz
}

}  // namespace
