// The sound kit on SDL2 audio: one output device opened as 16-bit stereo at 44100 Hz (SDL
// converts that to whatever the device takes), samples copied into the kit, and a mixer on
// SDL's audio thread that plays each channel's voice at its own rate, looping where asked.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sdl/alsa_quiet.h"
#include "platform/sound_kit.h"

SoundKitSettings sound_kit_settings;

namespace {

constexpr int32_t KIT_RATE = 44100;
// Frames per device buffer (23 ms at 44.1 kHz): the song is heard about this much after it
// is handed over. Measured with virr_sound_gaps on an overloaded two-core machine: 512 frames
// ran dry three to six times as often, 2048 about half as often for twice the lag.
constexpr int32_t KIT_BUFFER_FRAMES = 1024;
constexpr int32_t KIT_MAX_CHANNELS = 32;
constexpr int32_t KIT_GAIN_ONE = 256;  // gains are 8.8 fixed point: 256 leaves a sample as it is

struct KitSample {
    std::vector<int16_t> pcm;  // stereo frames, interleaved
    int64_t frames;
    bool loop;
    int64_t loop_start, loop_end;  // frames; a loop needs loop_end > loop_start
};

struct KitChannel {
    int32_t sample;     // index into kit_samples; -1 when the channel is silent
    uint64_t position;  // frames in 32.32 fixed point
    uint64_t step;      // sample rate / device rate in 32.32
    int32_t gain_left, gain_right;
    uint32_t voice;     // the handle play returned
};

SoundKitSettings sound_kit_choice;  // the dialog's choice, kept across start-up
bool sound_kit_chosen = false;

bool kit_audio_started = false;  // SDL's audio subsystem was started by the kit
SDL_AudioDeviceID kit_device = 0;
int32_t kit_device_rate = KIT_RATE;
int32_t kit_latency_ms = 0;
std::vector<KitSample> kit_samples;
KitChannel kit_channels[KIT_MAX_CHANNELS];
int32_t kit_channel_count = 0;
uint32_t kit_next_voice = 1;

// Closing a device joins SDL's audio thread, which sleeps up to two buffers (~100 ms): a
// stall in the show if done on the caller's thread. A closed kit is silent at once and
// finished here, joined before the kit is used again and at exit.
std::thread kit_closer;

void kit_closer_join() {
    if (kit_closer.joinable()) kit_closer.join();
}

// Holds the audio thread off while the main thread changes what it reads.
struct KitLock {
    KitLock() { if (kit_device) SDL_LockAudioDevice(kit_device); }
    ~KitLock() { if (kit_device) SDL_UnlockAudioDevice(kit_device); }
};

// Adds `frames` frames of one voice into acc; returns false when a one-shot sample ended.
bool kit_mix_channel(KitChannel& ch, int32_t* acc, int32_t frames) {
    const KitSample& s = kit_samples[static_cast<size_t>(ch.sample)];
    const int64_t end = s.loop ? s.loop_end : s.frames;
    const uint64_t loop_length = s.loop ? uint64_t(s.loop_end - s.loop_start) << 32 : 0;
    for (int32_t i = 0; i < frames; ++i) {
        int64_t index = static_cast<int64_t>(ch.position >> 32);
        if (index >= end) {
            if (!s.loop) return false;
            while (index >= end) {
                ch.position -= loop_length;
                index = static_cast<int64_t>(ch.position >> 32);
            }
        }
        int64_t next = index + 1;
        if (next >= end) next = s.loop ? s.loop_start : index;
        // Linear interpolation; at the device's own rate frac stays 0 and samples pass exactly.
        const int64_t frac = static_cast<int64_t>((ch.position >> 16) & 0xFFFF);
        const int16_t* a = &s.pcm[static_cast<size_t>(index) * 2];
        const int16_t* b = &s.pcm[static_cast<size_t>(next) * 2];
        // 64-bit: a full-scale step (65535) times frac would overflow 32 bits.
        const int32_t left = a[0] + static_cast<int32_t>(((b[0] - a[0]) * frac) >> 16);
        const int32_t right = a[1] + static_cast<int32_t>(((b[1] - a[1]) * frac) >> 16);
        acc[2 * i] += (left * ch.gain_left) >> 8;
        acc[2 * i + 1] += (right * ch.gain_right) >> 8;
        ch.position += ch.step;
    }
    return true;
}

void kit_audio_callback(void*, Uint8* stream, int length) {
    constexpr int32_t CHUNK = 1024;
    int32_t acc[CHUNK * 2];
    auto* out = reinterpret_cast<int16_t*>(stream);
    int32_t frames_left = length / 4;
    while (frames_left > 0) {
        const int32_t frames = std::min(frames_left, CHUNK);
        std::memset(acc, 0, sizeof(int32_t) * 2 * static_cast<size_t>(frames));
        for (int32_t c = 0; c < kit_channel_count; ++c) {
            KitChannel& ch = kit_channels[c];
            if (ch.sample >= 0 && !kit_mix_channel(ch, acc, frames)) ch.sample = -1;
        }
        for (int32_t i = 0; i < frames * 2; ++i)
            out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
        out += frames * 2;
        frames_left -= frames;
    }
}

bool kit_open_device(const char* name) {
    SDL_AudioSpec want{};
    want.freq = KIT_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = KIT_BUFFER_FRAMES;
    want.callback = kit_audio_callback;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts our 16-bit stereo stream to the device's format and rate.
    kit_device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (!kit_device) return false;
    kit_device_rate = have.freq;
    // SDL says nothing of the audio server's own queue; the buffer is what is known.
    kit_latency_ms = int32_t((int64_t(have.samples) * 1000 + have.freq / 2) / have.freq);
    return true;
}

// The one line a show without a sound device prints.
bool kit_silent() {
    std::fprintf(stderr, "sound: no output device (%s); the show plays silent\n", SDL_GetError());
    return false;
}

}  // namespace

void sound_kit_choose(const SoundKitSettings& choice) {
    sound_kit_choice = choice;
    sound_kit_chosen = true;
}

void sound_kit_startup() {
    sound_kit_settings = sound_kit_chosen ? sound_kit_choice : SoundKitSettings{};
}

bool sound_kit_init() {
    if (kit_device) return true;
    kit_closer_join();
    if (sound_kit_settings.no_sound) return false;
    alsa_quiet();
    if (!kit_audio_started) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kit_silent();
        kit_audio_started = true;
    }
    const char* name = sound_kit_settings.device_name[0] ? sound_kit_settings.device_name : nullptr;
    // A chosen device that has gone away still leaves the default one to play on.
    if (kit_open_device(name) || (name && kit_open_device(nullptr))) return true;
    kit_silent();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    kit_audio_started = false;
    return false;
}

void sound_kit_start_background(int32_t) {
    if (kit_device) SDL_PauseAudioDevice(kit_device, 0);
}

void sound_kit_stop_background() {
    if (kit_device) SDL_PauseAudioDevice(kit_device, 1);
}

void sound_kit_close() {
    kit_closer_join();
    const SDL_AudioDeviceID device = kit_device;
    const bool started = kit_audio_started;
    if (device) SDL_PauseAudioDevice(device, 1);  // silent from here on
    // The paused callback no longer reads the samples; they go with the device.
    std::vector<KitSample> samples = std::move(kit_samples);
    kit_samples.clear();
    kit_device = 0;
    kit_latency_ms = 0;
    kit_audio_started = false;
    kit_channel_count = 0;
    if (!device && !started) return;
    static bool joined_at_exit = false;
    if (!joined_at_exit) std::atexit(kit_closer_join);
    joined_at_exit = true;
    kit_closer = std::thread([device, started, samples = std::move(samples)]() mutable {
        if (device) SDL_CloseAudioDevice(device);
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        samples.clear();
    });
}

bool sound_kit_add_sample(const SoundSampleDesc* desc, int32_t copy, uint32_t* handle) {
    *handle = 0;
    if (!kit_device || desc->type != SOUND_SAMPLE_16BIT_STEREO || desc->length < 0 ||
        (desc->length > 0 && !desc->data))
        return false;
    KitSample s;
    s.frames = desc->length / 4;
    const auto* data = static_cast<const int16_t*>(desc->data);
    s.pcm.assign(data, data + s.frames * 2);  // the kit's own copy, whatever `copy` says
    s.loop_start = std::clamp<int64_t>(desc->loop1_start / 4, 0, s.frames);
    s.loop_end = std::clamp<int64_t>(desc->loop1_end / 4, 0, s.frames);
    s.loop = desc->loop_mode == SOUND_LOOP && s.loop_end > s.loop_start;
    KitLock lock;
    kit_samples.push_back(std::move(s));
    *handle = static_cast<uint32_t>(kit_samples.size());
    return true;
}

void sound_kit_open_channels(int32_t count) {
    if (!kit_device) return;
    KitLock lock;
    const int32_t n = std::clamp(count, 0, KIT_MAX_CHANNELS);
    for (int32_t c = kit_channel_count; c < n; ++c) kit_channels[c] = KitChannel{-1, 0, 0, 0, 0, 0};
    kit_channel_count = n;
}

uint32_t sound_kit_play_sample(uint32_t sample, int32_t channel, int32_t priority, int32_t rate,
                               int32_t volume, int32_t panning) {
    if (!kit_device || sample == 0 || sample > kit_samples.size() || channel < 0 ||
        channel >= kit_channel_count || rate <= 0 || kit_samples[sample - 1].frames == 0)
        return 0;
    volume = std::clamp(volume, 0, SOUND_VOLUME_MAX);
    panning = std::clamp(panning, 0, 255);
    // Panning 0 is left only, 255 right only; the middle keeps both sides at full level.
    const int32_t level = volume * KIT_GAIN_ONE / SOUND_VOLUME_MAX;
    const int32_t left = panning <= 128 ? KIT_GAIN_ONE : (255 - panning) * KIT_GAIN_ONE / 127;
    const int32_t right = panning >= 128 ? KIT_GAIN_ONE : panning * KIT_GAIN_ONE / 128;
    KitLock lock;
    KitChannel& ch = kit_channels[channel];
    ch.sample = static_cast<int32_t>(sample - 1);
    ch.position = 0;
    ch.step = (uint64_t(uint32_t(rate)) << 32) / uint32_t(kit_device_rate);
    ch.gain_left = level * left / KIT_GAIN_ONE;
    ch.gain_right = level * right / KIT_GAIN_ONE;
    ch.voice = kit_next_voice++;
    if (kit_next_voice == 0) kit_next_voice = 1;
    return ch.voice;
}

void sound_kit_stop_sample(uint32_t voice) {
    if (!kit_device || voice == 0) return;
    KitLock lock;
    for (int32_t c = 0; c < kit_channel_count; ++c)
        if (kit_channels[c].voice == voice) kit_channels[c].sample = -1;
}

int32_t sound_kit_output_latency_ms() { return kit_device ? kit_latency_ms : 0; }
