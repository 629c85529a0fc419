// Whole-file MP3 decoding in the page: the file is read through a virtual file in the native
// decoder's chunks (so the loading bar moves through the same values), then the browser's
// decoder makes 16-bit stereo PCM at the page's audio rate into one memory block.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "music/music.h"
#include "platform/web/web.h"
#include "resources/memory.h"
#include "resources/pack.h"

Mp3Output mp3_output;
void (*music_progress)(float percent) = nullptr;

namespace {

constexpr uint32_t MP3_READ_CHUNK = 4096;
// pcm_length is 32-bit signed; the block never grows past the last whole stereo frame below that.
constexpr int64_t MP3_OUTPUT_LIMIT = INT32_MAX & ~int64_t(3);

[[noreturn]] void mp3_fail(const std::string& message) {
    std::fputs(message.c_str(), stdout);
    std::fflush(stdout);
    resources_exit(1);
}

// The whole file in a block from mm_alloc; its length in `length`. Keys typed meanwhile stay
// in the console buffer for the show: reading never stops for them.
uint8_t* mp3_file_read(const char* name, uint32_t& length) {
    VFile* file = music_file_open(name);
    if (!file) mp3_fail("MP3 ERROR: can't open stream\n");
    const uint32_t size = file->size;
    auto* bytes = static_cast<uint8_t*>(mm_alloc(size ? size : 1));
    length = 0;
    while (uint32_t(file->bytes_read) < size) {
        const uint32_t got = vfile_read(file, bytes + length, std::min(size - uint32_t(file->bytes_read), MP3_READ_CHUNK));
        length += got;
        if (music_progress) music_progress(100.0f * static_cast<float>(file->bytes_read) / static_cast<float>(size));
        if (got == 0) break;
    }
    vfile_close(file);
    return bytes;
}

}  // namespace

int32_t mp3_decode_all(const char* name, uint8_t* buffer, int64_t capacity) {
    mp3_output = {buffer, std::min(capacity, MP3_OUTPUT_LIMIT), 0, 0};
    uint32_t length = 0;
    uint8_t* bytes = mp3_file_read(name, length);
    int64_t frames = web_mp3_decode(bytes, length);
    mm_free(bytes);
    // The browser decodes a song whole or not at all: nothing to play is a damaged file.
    if (frames <= 0) mp3_fail("MP3 ERROR: no audio in " + std::string(name) + "\n");
    if (frames > MP3_OUTPUT_LIMIT / 4) {
        std::fprintf(stderr,
                     "MP3 WARNING: %s breaks after %.1f s of sound (the song outgrows the largest block); "
                     "playing what decoded\n",
                     name, double(MP3_OUTPUT_LIMIT / 4) / WEB_AUDIO_RATE);
        frames = MP3_OUTPUT_LIMIT / 4;
    }
    const int64_t needed = frames * 4;
    if (needed > mp3_output.capacity) {
        mm_free(mp3_output.block);  // blocks the table does not hold (a caller's own) are left alone
        mp3_output.block = static_cast<uint8_t*>(mm_alloc(static_cast<uint32_t>(needed)));
        mp3_output.capacity = needed;
    }
    web_mp3_take(reinterpret_cast<int16_t*>(mp3_output.block), frames);
    mp3_output.length = static_cast<int32_t>(needed);
    mp3_output.rate = WEB_AUDIO_RATE;
    return mp3_output.length;
}
