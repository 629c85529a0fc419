// The soundtrack's life: kit start-up, decoding into the PCM block, the looping sample,
// playing and stopping.
#include "music/music.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/sound_kit.h"
#include "resources/memory.h"
#include "resources/pack.h"

void sound_start(int32_t no_dialog) {
    sound_kit_startup();
    if (!no_dialog) sound_kit_config_dialog();
    sound_kit_init();
    sound_kit_start_background(0);
}

void sound_stop() {
    sound_kit_stop_background();
    sound_kit_close();
}

uint32_t sound_create_sample(uint8_t* data, int32_t length, int32_t type, int32_t loop) {
    SoundSampleDesc desc{};
    desc.data = data;
    desc.position = SOUND_SAMPLE_IN_MEMORY;
    desc.type = type;
    desc.length = length;
    desc.loop_mode = loop ? SOUND_LOOP : SOUND_NO_LOOP;
    desc.loop1_start = 0;
    desc.loop1_end = loop ? length : 0;
    desc.loop1_type = loop ? SOUND_LOOP_FORWARD : 0;
    uint32_t handle = 0;
    sound_kit_add_sample(&desc, 1, &handle);  // a failed add leaves handle 0: no sound
    return handle;
}

VFile* music_file_open(const char* name) {
    std::string lookup(name);  // vfile_open lower-cases its argument in place
    VFile* file = vfile_open(lookup.data());
    if (file->stream) return file;
    vfile_close(file);
    return nullptr;
}

void music_load(const char* name, Music* music) {
    VFile* file = music_file_open(name);
    if (!file) resources_fatal("wrong file name, please exit\n");
    const int64_t size = file->size;
    vfile_close(file);

    const int64_t capacity = music_first_block(size);
    auto* block = static_cast<uint8_t*>(mm_alloc(static_cast<uint32_t>(capacity)));
    music->pcm_length = mp3_decode_all(name, block, capacity);
    music->pcm = mp3_output.block;
    music->rate = mp3_output.rate;
    music->sample = sound_create_sample(music->pcm, music->pcm_length, SOUND_SAMPLE_16BIT_STEREO, 1);
}

int64_t music_first_block(int64_t file_size) {
    return std::min(int64_t(MUSIC_BUFFER_FACTOR) * std::max<int64_t>(file_size, 0), MUSIC_FIRST_BLOCK_MAX);
}

void music_play(Music* music, int32_t rate) {
    // The show's rate is for the song it was made with; a song recorded at another rate
    // would play too fast or too slow at it.
    const int32_t play_rate = music->rate > 0 && music->rate != MUSIC_RATE ? music->rate : rate;
    sound_kit_open_channels(1);
    music->voice = sound_kit_play_sample(music->sample, 0, 0, play_rate, SOUND_VOLUME_MAX,
                                         SOUND_PAN_MIDDLE);
}

int32_t music_latency_ms(const Music* music) {
    return music->voice ? sound_kit_output_latency_ms() : 0;
}

void music_stop(Music* music) {
    sound_kit_stop_sample(music->voice);
    music->voice = 0;
}
