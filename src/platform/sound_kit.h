// The sound kit: one output device, samples copied into the kit, voices mixed on the audio
// thread. Two implementations: sdl/ (SDL2 audio, GTK 3 dialog) and headless/ (records what it
// would play). Every call is safe when no device could be opened; the show then runs silent.
#pragma once
#include <cstdint>

// A sample as handed to the kit; the kit copies the data, so the caller's block may change.
struct SoundSampleDesc {
    const void* data;
    int32_t position;     // SOUND_SAMPLE_IN_MEMORY
    int32_t type;         // SOUND_SAMPLE_16BIT_STEREO: 4 bytes a frame
    int32_t length;       // bytes
    int32_t loop_mode;    // SOUND_LOOP or SOUND_NO_LOOP
    int32_t loop1_start;  // bytes
    int32_t loop1_end;    // bytes
    int32_t loop1_type;   // SOUND_LOOP_FORWARD or 0
    int32_t loop2_start, loop2_end, loop2_type;  // unused: 0
};

constexpr int32_t SOUND_SAMPLE_IN_MEMORY = 1;
constexpr int32_t SOUND_SAMPLE_16BIT_STEREO = 4;
constexpr int32_t SOUND_NO_LOOP = 0;
constexpr int32_t SOUND_LOOP = 1;
constexpr int32_t SOUND_LOOP_FORWARD = 1;
constexpr int32_t SOUND_VOLUME_MAX = 64;
constexpr int32_t SOUND_PAN_MIDDLE = 128;  // 0 left, 255 right; 128 both sides equal

// Where the sound goes. The configuration dialog makes a choice; start-up restores the
// defaults and then applies that choice, so a choice made before start-up holds for the show.
constexpr int SOUND_DEVICE_NAME_MAX = 256;
struct SoundKitSettings {
    bool no_sound;                            // "No sound": initialisation opens nothing
    char device_name[SOUND_DEVICE_NAME_MAX];  // output device; empty for the system's default
};
extern SoundKitSettings sound_kit_settings;  // what initialisation uses

// Records a choice as the dialog's OK does (kept until the process ends).
void sound_kit_choose(const SoundKitSettings& choice);
// The configuration dialog: the output devices and "No sound". Cancel keeps what was chosen.
void sound_kit_config_dialog();

void sound_kit_startup();                   // settings to defaults, then the dialog's choice
bool sound_kit_init();                      // opens the output device; false: silent
void sound_kit_start_background(int32_t);   // playback on the kit's own thread from now on
void sound_kit_stop_background();
void sound_kit_close();                     // releases the device and every sample
// Registers a sample (the data is copied when copy is 1); false when the kit has no room.
bool sound_kit_add_sample(const SoundSampleDesc* desc, int32_t copy, uint32_t* handle);
void sound_kit_open_channels(int32_t count);
// Plays a sample from its start at `rate` frames per second; returns the playing voice's
// handle, non-zero, or 0 when nothing could be played.
uint32_t sound_kit_play_sample(uint32_t sample, int32_t channel, int32_t priority, int32_t rate,
                               int32_t volume, int32_t panning);
void sound_kit_stop_sample(uint32_t voice);  // 0 or an already stopped voice: nothing
// How long after a play call its first sample is heard, in milliseconds: the device's buffer
// and what the system queues behind it, as far as it says; 0 when no device is open.
int32_t sound_kit_output_latency_ms();
