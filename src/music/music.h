// The soundtrack: decoded whole into memory while the loading bar grows, then handed to the
// sound kit as one looping sample.
#pragma once
#include <cstdint>

// The PCM block is this many times the MP3 file's size; it grows when a song needs more.
constexpr int32_t MUSIC_BUFFER_FACTOR = 13;
// The first block never exceeds this (a little over 6 minutes of 44.1 kHz stereo): a damaged
// size field must not reserve gigabytes before anything has decoded.
constexpr int64_t MUSIC_FIRST_BLOCK_MAX = int64_t(64) << 20;
// The rate the soundtrack is made for; the show asks for it.
constexpr int32_t MUSIC_RATE = 44100;

// The block music_load allocates before decoding a file of `file_size` bytes.
int64_t music_first_block(int64_t file_size);

struct Music {
    uint8_t* pcm;         // 16-bit signed little-endian stereo, interleaved
    int32_t pcm_length;   // bytes written
    uint32_t sample;      // the kit's sample handle
    uint32_t voice;       // the kit's handle of the playing sample
    int32_t rate;         // the stream's own sampling rate
};

// The decoder's output: where each frame's PCM is appended.
struct Mp3Output {
    uint8_t* block;       // from mm_alloc; replaced by a larger one when the song needs it
    int64_t capacity;     // bytes
    int32_t length;       // bytes written so far
    int32_t rate;         // the stream's sampling rate, set by the first frame
};
extern Mp3Output mp3_output;

void sound_start(int32_t no_dialog);  // kit start-up, dialog unless no_dialog, init, background
void sound_stop();                    // background playback off, kit closed; twice is harmless
// Decodes `name` (from the pack or disk) into a new PCM block and makes the looping sample.
void music_load(const char* name, Music* music);
// Plays from the start, looping, at `rate`; a song recorded at another rate than
// MUSIC_RATE plays at its own instead.
void music_play(Music* music, int32_t rate);
void music_stop(Music* music);        // twice is harmless
// How long after music_play the song's first sample is heard; 0 when it does not play.
int32_t music_latency_ms(const Music* music);
uint32_t sound_create_sample(uint8_t* data, int32_t length, int32_t type, int32_t loop);

// Called with the share of the file read so far (0 to 100) after each decoded frame; the demo
// points it at its loading bar. Null: nobody is told.
extern void (*music_progress)(float percent);

struct VFile;
// Opens the song `name` (from the pack or disk) without changing the caller's text; null,
// with nothing left open, when it is not there.
VFile* music_file_open(const char* name);

// Decodes the whole file into `buffer` of `capacity` bytes, growing it when needed (then
// mp3_output.block is the new block); returns the PCM bytes written. A file with no sound
// in it ends the process ("MP3 ERROR: no audio in NAME"); one that breaks after some sound
// keeps what decoded, with one warning on standard error.
int32_t mp3_decode_all(const char* name, uint8_t* buffer, int64_t capacity);
