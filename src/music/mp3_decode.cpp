// Whole-file MP3 decoding: libmpg123 reads through a virtual file (so the song may sit in
// the pack, raw or gzip) and each decoded frame is appended to one memory block.
#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "music/music.h"
#include "resources/memory.h"
#include "resources/pack.h"

Mp3Output mp3_output;
void (*music_progress)(float percent) = nullptr;

namespace {

VFile* mp3_input;  // the decoder's input while a song is decoded

// The decoder asks for a few bytes at a time (a frame header, then its body); each of those
// reads would cost the virtual file a seek and a tell. Reading the file in chunks makes them
// memory copies. The chunks never ask past the file's size, so bytes_read still ends at size.
constexpr uint32_t MP3_READ_CHUNK = 4096;  // small enough that the bar still moves by the frame
struct Mp3ReadAhead {
    uint8_t data[MP3_READ_CHUNK];
    uint32_t start, end;  // unread bytes are data[start, end)
};
Mp3ReadAhead mp3_read_ahead;

// pcm_length is 32-bit signed; the block never grows past the last whole stereo frame below that.
constexpr int64_t MP3_OUTPUT_LIMIT = INT32_MAX & ~int64_t(3);

[[noreturn]] void mp3_fail(const char* message) { resources_fatal(message); }

// Opens the decoder's input; returns null or the decoder-style message.
const char* mp3_input_open(const char* name) {
    mp3_input = music_file_open(name);
    mp3_read_ahead.start = mp3_read_ahead.end = 0;
    return mp3_input ? nullptr : "Cannot open file";
}

ssize_t mp3_input_read(void* handle, void* buffer, size_t count) {
    auto* file = static_cast<VFile*>(handle);
    Mp3ReadAhead& ahead = mp3_read_ahead;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (ahead.start == ahead.end) {
            const int64_t left = int64_t(file->size) - int64_t(file->bytes_read);
            if (left <= 0) break;
            ahead.start = 0;
            ahead.end = vfile_read(file, ahead.data, uint32_t(std::min<int64_t>(left, MP3_READ_CHUNK)));
            if (ahead.end == 0) break;
        }
        const size_t n = std::min<size_t>(count - done, ahead.end - ahead.start);
        std::memcpy(out + done, ahead.data + ahead.start, n);
        ahead.start += static_cast<uint32_t>(n);
        done += n;
    }
    return static_cast<ssize_t>(done);
}

// True when nothing but zero bytes is left to read; reads them all.
bool mp3_input_rest_is_zero() {
    uint8_t chunk[MP3_READ_CHUNK];
    for (;;) {
        const ssize_t n = mp3_input_read(mp3_input, chunk, sizeof chunk);
        if (n <= 0) return true;
        for (ssize_t i = 0; i < n; ++i)
            if (chunk[i] != 0) return false;
    }
}

// The share of the file read so far, to the loading bar.
void mp3_report_progress() {
    const uint32_t size = mp3_input->size;
    const float percent =
        size > 0 ? 100.0f * static_cast<float>(mp3_input->bytes_read) / static_cast<float>(size) : 100.0f;
    if (music_progress) music_progress(percent);
}

void mp3_input_close() {
    if (mp3_input) vfile_close(mp3_input);
    mp3_input = nullptr;
}

// Moves the PCM into a larger block: a song must never be cut because its bit rate is low or
// its mono channel is doubled. Returns false when the block cannot grow any more.
bool mp3_output_grow(int64_t needed) {
    if (needed > MP3_OUTPUT_LIMIT) return false;
    const int64_t capacity = std::min(std::max(needed, mp3_output.capacity * 2), MP3_OUTPUT_LIMIT);
    auto* block = static_cast<uint8_t*>(mm_alloc(static_cast<uint32_t>(capacity)));
    if (mp3_output.length > 0)
        std::memcpy(block, mp3_output.block, static_cast<size_t>(mp3_output.length));
    mm_free(mp3_output.block);  // blocks the table does not hold (a caller's own) are left alone
    mp3_output.block = block;
    mp3_output.capacity = capacity;
    return true;
}

// The decoder writes each frame straight into the block at the running byte count (no copy):
// before every frame the block's free tail is handed to it, grown first when it could not hold
// the largest frame. False when the block cannot grow any more.
bool mp3_output_reserve(mpg123_handle* decoder) {
    const int64_t frame_max = static_cast<int64_t>(mpg123_outblock(decoder));
    if (mp3_output.capacity - mp3_output.length < std::max<int64_t>(frame_max, 1) &&
        !mp3_output_grow(mp3_output.length + std::max<int64_t>(frame_max, 1)))
        return false;
    return mpg123_replace_buffer(decoder, mp3_output.block + mp3_output.length,
                                 static_cast<size_t>(mp3_output.capacity - mp3_output.length)) ==
           MPG123_OK;
}

// Appends the frame the decoder has just produced at the running byte count (where it
// normally decoded it already) and advances the count.
void mp3_output_append(const uint8_t* pcm, size_t bytes) {
    uint8_t* at = mp3_output.block + mp3_output.length;
    if (pcm != at) std::memmove(at, pcm, bytes);  // bytes <= the tail handed to the decoder
    mp3_output.length += static_cast<int32_t>(bytes);
}

// Full rate, 16-bit signed, always two channels (a mono stream comes out on both sides).
bool mp3_decoder_setup(mpg123_handle* decoder) {
    if (mpg123_param(decoder, MPG123_DOWN_SAMPLE, 0, 0) != MPG123_OK) return false;
    // The library would warn on every damaged frame; the one reason decoding ended is enough.
    // The input cannot seek: without the seek buffer the decoder cannot look at the next
    // header before trusting one it found in junk, and takes compressed or random bytes for
    // frames.
    if (mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SEEKBUFFER, 0) != MPG123_OK) return false;
    if (mpg123_format_none(decoder) != MPG123_OK) return false;
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i)
        if (mpg123_format(decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
            return false;
    // No seek function: the virtual file is read front to back only.
    return mpg123_replace_reader_handle(decoder, mp3_input_read, nullptr, nullptr) == MPG123_OK;
}

}  // namespace

int32_t mp3_decode_all(const char* name, uint8_t* buffer, int64_t capacity) {
    mp3_output = {buffer, std::min(capacity, MP3_OUTPUT_LIMIT), 0, 0};

    mpg123_init();  // a no-op on current libraries, needed on old ones
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    if (!decoder || !mp3_decoder_setup(decoder)) mp3_fail("MP3 ERROR: can't init decoder\n");

    if (mp3_input_open(name) || mpg123_open_handle(decoder, mp3_input) != MPG123_OK) {
        mpg123_delete(decoder);
        mp3_input_close();
        mp3_fail("MP3 ERROR: can't open stream\n");
    }

    // Keys typed meanwhile stay in the console buffer for the show: decoding never stops
    // for them, or the song would be cut wherever the viewer pressed one.
    const char* broken = nullptr;  // why decoding ended before the stream's end
    for (;;) {
        off_t frame_number = 0;
        unsigned char* pcm = nullptr;
        size_t bytes = 0;
        if (!mp3_output_reserve(decoder)) {
            broken = "the song outgrows the largest block";
            break;
        }
        const int result = mpg123_decode_frame(decoder, &frame_number, &pcm, &bytes);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(decoder, &rate, &channels, &encoding);
            // A stream that changes rate midway keeps playing at its first one.
            if (mp3_output.rate == 0) mp3_output.rate = static_cast<int32_t>(rate);
        } else if (result == MPG123_OK && bytes > 0) {
            mp3_output_append(pcm, bytes);
        }
        // The decoder gives up on a run of bytes with no frame in it; after the song, zero
        // bytes are padding, however long, and are read here to the end of the file.
        if (result == MPG123_ERR && mp3_output.length > 0 && mpg123_errcode(decoder) == MPG123_RESYNC_FAIL &&
            mp3_input_rest_is_zero()) {
            mp3_report_progress();
            break;
        }

        // Every pass reports, the last one too: a file that ends in a tag is read to its
        // end by the pass that finds no more frames, and the bar must show that.
        mp3_report_progress();
        // The file is read in chunks, so reaching its size is no sign of the end (the last
        // chunk's frames are still to come); the decoder reports the end itself.
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT) continue;
        if (result != MPG123_DONE) broken = mpg123_strerror(decoder);
        break;
    }

    // A song cut short plays what decoded, said once; nothing to play is a damaged file.
    if (broken && mp3_output.length > 0) {
        const double seconds = mp3_output.rate > 0 ? mp3_output.length / 4.0 / mp3_output.rate : 0.0;
        std::fprintf(stderr, "MP3 WARNING: %s breaks after %.1f s of sound (%s); playing what decoded\n",
                     name, seconds, broken);
    }
    mpg123_close(decoder);
    mpg123_delete(decoder);
    mp3_input_close();
    if (mp3_output.length == 0) mp3_fail(("MP3 ERROR: no audio in " + std::string(name) + "\n").c_str());
    return mp3_output.length;
}
