// The headless sound kit: no device, no thread; it keeps what it was asked to play so that
// tests and the offline capture can read it.
#include "platform/headless/sound_kit_headless.h"

#include <cstring>

#include "platform/platform.h"

// Tests and the capture read these two directly; sound_kit_settings holds what the last startup
// applied.
SoundKitSettings sound_kit_settings;
HeadlessSound headless_sound;

namespace {
SoundKitSettings sound_kit_choice;  // what the dialog chose, kept across start-up
bool sound_kit_chosen = false;
uint32_t headless_voice = 0;        // handle of the playing voice, 0 when none
// Handles count up from 1, one per successful play, so 0 never names a voice and a handle from an
// earlier play never matches the current one.
uint32_t headless_next_voice = 1;
// Set by a successful add and cleared by close; play refuses without it.
bool headless_has_sample = false;
}  // namespace

// Clears the dialog's choice too, so the next startup falls back to default settings.
void headless_sound_reset() {
    headless_sound = HeadlessSound{};
    sound_kit_settings = SoundKitSettings{};
    sound_kit_choice = SoundKitSettings{};
    sound_kit_chosen = false;
    headless_voice = 0;
    headless_next_voice = 1;
    headless_has_sample = false;
}

void sound_kit_choose(const SoundKitSettings& choice) {
    sound_kit_choice = choice;
    sound_kit_chosen = true;
}

// Only counts the call; the settings stay as they are.
void sound_kit_config_dialog() { ++headless_sound.dialog_calls; }  // nobody to ask

void sound_kit_startup() {
    ++headless_sound.startup_calls;
    // Applies the choice made before startup, or defaults when none was made.
    sound_kit_settings = sound_kit_chosen ? sound_kit_choice : SoundKitSettings{};
}

bool sound_kit_init() {
    ++headless_sound.init_calls;
    // Settings with no_sound make init fail, and the calls that check initialised do nothing
    // afterwards.
    headless_sound.initialised = !sound_kit_settings.no_sound;
    return headless_sound.initialised;
}

void sound_kit_start_background(int32_t) {
    if (headless_sound.initialised) headless_sound.background = true;
}

void sound_kit_stop_background() { headless_sound.background = false; }

void sound_kit_close() {
    ++headless_sound.close_calls;
    // A voice still playing at close gets its stop time from the virtual clock before the flags
    // drop.
    if (headless_sound.playing) headless_sound.stop_ms = plat_clock_ms();
    headless_sound.initialised = false;
    headless_sound.background = false;
    headless_sound.playing = false;
    headless_sound.channels_open = 0;
    headless_voice = 0;
    headless_has_sample = false;  // the record of what was played stays readable
}

bool sound_kit_add_sample(const SoundSampleDesc* desc, int32_t copy, uint32_t* handle) {
    *handle = 0;
    // Only 16-bit stereo is taken; length is in bytes, so 4000 bytes give 1000 frames. The copy
    // argument is ignored, a second add replaces the first, and the handle is always 1.
    if (!headless_sound.initialised || desc->type != SOUND_SAMPLE_16BIT_STEREO ||
        desc->length < 0 || (desc->length > 0 && !desc->data))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(desc->data);
    headless_sound.pcm.assign(bytes, bytes + desc->length);
    headless_sound.frames = desc->length / 4;
    headless_sound.channels = 2;
    headless_sound.loop = desc->loop_mode == SOUND_LOOP;
    headless_sound.loop_start = desc->loop1_start;
    headless_sound.loop_end = desc->loop1_end;
    headless_has_sample = true;
    *handle = 1;
    return true;
}

void sound_kit_open_channels(int32_t count) {
    if (headless_sound.initialised) headless_sound.channels_open = count;
}

uint32_t sound_kit_play_sample(uint32_t sample, int32_t channel, int32_t priority, int32_t rate,
                               int32_t volume, int32_t panning) {
    ++headless_sound.play_calls;
    // Returns 0 unless a device and sample exist, the handle is 1, the channel lies in 0 to
    // channels_open - 1 and the rate is positive; play_calls counts refused calls too, and
    // priority is ignored.
    if (!headless_sound.initialised || !headless_has_sample || sample != 1 || channel < 0 ||
        channel >= headless_sound.channels_open || rate <= 0)
        return 0;
    headless_sound.rate = rate;
    headless_sound.volume = volume;
    headless_sound.panning = panning;
    headless_sound.playing = true;
    headless_sound.play_ms = plat_clock_ms();
    headless_sound.stop_ms = 0;
    // A new play takes the place of the previous voice without giving that voice a stop time.
    headless_voice = headless_next_voice++;
    return headless_voice;
}

void sound_kit_stop_sample(uint32_t voice) {
    ++headless_sound.stop_calls;
    // Only the current voice's handle stops playback; 0 or an older handle is counted and changes
    // nothing.
    if (voice != 0 && voice == headless_voice) {
        headless_sound.playing = false;
        headless_sound.stop_ms = plat_clock_ms();
        headless_voice = 0;
    }
}

int32_t sound_kit_output_latency_ms() {
    // latency_ms is never set in this file; it is reported only while a device is open.
    return headless_sound.initialised ? headless_sound.latency_ms : 0;
}
