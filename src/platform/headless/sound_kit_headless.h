// The headless sound kit records what it would play, for tests and the offline capture.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/sound_kit.h"

struct HeadlessSound {
    bool initialised;              // a (pretend) device is open
    bool background;               // background playback is running
    std::vector<uint8_t> pcm;      // the kit's copy of the last sample added
    int32_t frames;                // frames of that copy
    int32_t channels;              // 2
    int32_t rate;                  // rate of the last play call
    bool loop;                     // the sample loops
    int32_t loop_start, loop_end;  // bytes
    int32_t volume, panning;       // of the last play call
    bool playing;                  // a voice plays and has not been stopped
    uint32_t play_ms, stop_ms;     // the (virtual) clock when it started and was stopped
    int32_t channels_open;
    int32_t latency_ms;            // the output latency the kit reports while a device is open
    int32_t startup_calls, dialog_calls, init_calls, play_calls, stop_calls, close_calls;
};
extern HeadlessSound headless_sound;

void headless_sound_reset();  // everything back to a fresh process, the dialog's choice too
