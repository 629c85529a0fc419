/*
 * Checks the sound kit's calls against the headless platform, which records each call in
 * `headless_sound` instead of playing anything. Each test follows the order the show uses: an
 * optional `sound_kit_choose`, then `sound_start`, `music_load`, `music_play`, `music_stop` and
 * `sound_stop`, and then reads the recorded state. The headless clock is set by hand, so the
 * recorded start and stop times are exact numbers.
 */
#include <gtest/gtest.h>

#include "mp3_fixture.h"
#include "music/music.h"
#include "platform/headless/headless.h"
#include "platform/headless/sound_kit_headless.h"

namespace {

class SoundKit : public testing::Test {
protected:
    // Both resets run before each test, so counts such as `close_calls` and `dialog_calls` begin
    // at zero, and a fresh MP3 fixture is written for `music_load`.
    void SetUp() override {
        headless_reset();
        headless_sound_reset();
        fixture_loading_screen(64, 48);
        path = fixture_write("kit.mp3", fixture_mp3(2, 44100, 128, 0.5));
    }
    std::string path;
};

TEST_F(SoundKit, TheShowsOrderPlaysTheSongLoopingAndStopsTwiceHarmlessly) {
    sound_start(1);
    EXPECT_EQ(headless_sound.dialog_calls, 0);  // sound_start(1) never asks
    EXPECT_TRUE(headless_sound.initialised);
    EXPECT_TRUE(headless_sound.background);
    Music music{};
    music_load(path.c_str(), &music);
    headless_clock_set(1000);
    music_play(&music, 44100);
    headless_clock_advance(500);
    // The clock was 1000 when `music_play` ran; the later advance of 500 must not move it.
    EXPECT_EQ(headless_sound.play_ms, 1000u);  // where the capture's sound track begins
    EXPECT_EQ(headless_sound.channels_open, 1);
    EXPECT_TRUE(headless_sound.playing);
    EXPECT_TRUE(headless_sound.loop);
    // Four bytes a frame, so the recorded frame count times 4 is the whole decoded length.
    EXPECT_EQ(headless_sound.frames * 4, music.pcm_length);
    EXPECT_EQ(headless_sound.rate, 44100);
    EXPECT_EQ(headless_sound.volume, 64);
    EXPECT_EQ(headless_sound.panning, 128);

    music_stop(&music);
    headless_clock_advance(500);
    music_stop(&music);
    sound_stop();
    sound_stop();
    // The first `music_stop` ran at 1500; the second, at 2000, must leave that time as it was.
    EXPECT_EQ(headless_sound.stop_ms, 1500u);
    EXPECT_FALSE(headless_sound.playing);
    EXPECT_FALSE(headless_sound.initialised);
    EXPECT_EQ(headless_sound.close_calls, 2);
    EXPECT_EQ(headless_sound.frames * 4, music.pcm_length);  // still readable for the capture
}

TEST_F(SoundKit, TheDialogsChoiceHoldsThroughStartUpAndDefaultsStayOtherwise) {
    sound_start(1);
    EXPECT_TRUE(headless_sound.initialised);  // no choice made: the default device
    sound_stop();

    SoundKitSettings silent{};
    silent.no_sound = true;
    sound_kit_choose(silent);  // what the SoundConfig dialog's OK does, before the show
    sound_start(1);
    EXPECT_TRUE(sound_kit_settings.no_sound);
    // With `no_sound` chosen, `sound_start` keeps the choice and never initialises the device.
    EXPECT_FALSE(headless_sound.initialised);

    // Without a device every call is harmless and the show runs silent.
    Music music{};
    music_load(path.c_str(), &music);
    EXPECT_EQ(music.sample, 0u);
    // The song is still decoded while there is no device; only the sample is left at 0.
    EXPECT_GT(music.pcm_length, 0);
    music_play(&music, 44100);
    EXPECT_EQ(music.voice, 0u);
    music_stop(&music);
    sound_stop();
    sound_stop();
}

TEST_F(SoundKit, StartingWithTheDialogOpensItBeforeInitialisation) {
    // An argument of 0 asks the dialog first, once, and then initialises once.
    sound_start(0);
    EXPECT_EQ(headless_sound.dialog_calls, 1);
    EXPECT_EQ(headless_sound.init_calls, 1);
    sound_stop();
}

}  // namespace
