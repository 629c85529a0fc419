// The sound kit on Web Audio: one AudioContext at 44.1 kHz (page.js), each sample copied
// into an AudioBuffer, and one buffer source per playing voice with its loop, playback rate,
// volume and the kit's panning law. The channels and voice handles are kept here.
#include <emscripten.h>

#include <algorithm>

#include "platform/sound_kit.h"
#include "platform/web/web.h"

SoundKitSettings sound_kit_settings;

namespace {

constexpr int32_t KIT_MAX_CHANNELS = 32;

SoundKitSettings sound_kit_choice;  // the form's choice, kept across start-up
bool sound_kit_chosen = false;
bool kit_open = false;
int32_t kit_sample_count = 0;
uint32_t kit_channel_voice[KIT_MAX_CHANNELS];  // the voice playing on each channel, 0 for none
int32_t kit_channel_count = 0;
uint32_t kit_next_voice = 1;

EM_JS(int32_t, kit_open_js, (int32_t rate), { return virrPage.audioOpen(rate) ? 1 : 0; });
EM_JS(void, kit_running_js, (int32_t running), { virrPage.audioRunning(running != 0); });
EM_JS(void, kit_close_js, (), { virrPage.audioClose(); });
// Returns the sample's number (from 1), or 0 when it could not be made.
EM_JS(int32_t, kit_add_js, (const int16_t* pcm, int32_t frames, int32_t loop, int32_t loop_start, int32_t loop_end), {
    return virrPage.audioAddSample(HEAP16.subarray(pcm >> 1, (pcm >> 1) + frames * 2), loop != 0, loop_start, loop_end);
});
EM_JS(void, kit_play_js, (uint32_t voice, int32_t sample, double rate, double left, double right), {
    virrPage.audioPlay(voice, sample, rate, left, right);
});
EM_JS(void, kit_stop_js, (uint32_t voice), { virrPage.audioStop(voice); });
EM_JS(double, kit_latency_js, (), { return virrPage.audioLatency(); });

}  // namespace

void sound_kit_choose(const SoundKitSettings& choice) {
    sound_kit_choice = choice;
    sound_kit_chosen = true;
}

// The page's form holds the choice (sound on or off).
void sound_kit_config_dialog() {}

void sound_kit_startup() {
    sound_kit_settings = sound_kit_chosen ? sound_kit_choice : SoundKitSettings{};
}

bool sound_kit_init() {
    if (kit_open) return true;
    if (sound_kit_settings.no_sound) return false;
    kit_open = kit_open_js(WEB_AUDIO_RATE) != 0;
    return kit_open;
}

void sound_kit_start_background(int32_t) {
    if (kit_open) kit_running_js(1);
}

void sound_kit_stop_background() {
    if (kit_open) kit_running_js(0);
}

void sound_kit_close() {
    if (kit_open) kit_close_js();
    kit_open = false;
    kit_sample_count = 0;
    kit_channel_count = 0;
}

bool sound_kit_add_sample(const SoundSampleDesc* desc, int32_t copy, uint32_t* handle) {
    *handle = 0;
    if (!kit_open || desc->type != SOUND_SAMPLE_16BIT_STEREO || desc->length < 0 ||
        (desc->length > 0 && !desc->data))
        return false;
    const int32_t frames = desc->length / 4;
    const int32_t loop_start = std::clamp(desc->loop1_start / 4, 0, frames);
    const int32_t loop_end = std::clamp(desc->loop1_end / 4, 0, frames);
    const bool loop = desc->loop_mode == SOUND_LOOP && loop_end > loop_start;
    // The page copies the PCM into its own buffer, whatever `copy` says.
    const int32_t sample = kit_add_js(static_cast<const int16_t*>(desc->data), frames, loop ? 1 : 0, loop_start, loop_end);
    if (sample == 0) return false;
    kit_sample_count = std::max(kit_sample_count, sample);
    *handle = uint32_t(sample);
    return true;
}

void sound_kit_open_channels(int32_t count) {
    if (!kit_open) return;
    const int32_t n = std::clamp(count, 0, KIT_MAX_CHANNELS);
    for (int32_t c = kit_channel_count; c < n; ++c) kit_channel_voice[c] = 0;
    kit_channel_count = n;
}

uint32_t sound_kit_play_sample(uint32_t sample, int32_t channel, int32_t priority, int32_t rate,
                               int32_t volume, int32_t panning) {
    if (!kit_open || sample == 0 || int32_t(sample) > kit_sample_count || channel < 0 ||
        channel >= kit_channel_count || rate <= 0)
        return 0;
    volume = std::clamp(volume, 0, SOUND_VOLUME_MAX);
    panning = std::clamp(panning, 0, 255);
    // Panning 0 is left only, 255 right only; the middle keeps both sides at full level.
    const double level = double(volume) / SOUND_VOLUME_MAX;
    const double left = panning <= 128 ? 1.0 : (255 - panning) / 127.0;
    const double right = panning >= 128 ? 1.0 : panning / 128.0;
    if (kit_channel_voice[channel]) kit_stop_js(kit_channel_voice[channel]);
    const uint32_t voice = kit_next_voice++;
    if (kit_next_voice == 0) kit_next_voice = 1;
    kit_channel_voice[channel] = voice;
    kit_play_js(voice, int32_t(sample), double(rate) / WEB_AUDIO_RATE, level * left, level * right);
    return voice;
}

void sound_kit_stop_sample(uint32_t voice) {
    if (!kit_open || voice == 0) return;
    for (int32_t c = 0; c < kit_channel_count; ++c)
        if (kit_channel_voice[c] == voice) {
            kit_stop_js(voice);
            kit_channel_voice[c] = 0;
        }
}

int32_t sound_kit_output_latency_ms() { return kit_open ? int32_t(kit_latency_js() + 0.5) : 0; }
