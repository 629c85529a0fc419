/*
 * Encodes a whole buffer of interleaved 16-bit PCM into constant-bit-rate MP3 bytes in memory with
 * LAME. The handle is configured and checked with lame_init_params, then fed 8192 frames at a
 * time, with each chunk's output appended to the result, and a final flush emits what LAME still
 * holds. A unique_ptr whose deleter calls lame_close owns the handle, so each throw after
 * lame_init releases it.
 */
#include "content/lib/mp3_encode.h"

#include <lame/lame.h>

#include <memory>
#include <stdexcept>

namespace {
struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
}  // namespace

std::vector<uint8_t> mp3_encode(const int16_t* interleaved, size_t frames, int channels,
                                int sample_rate, int kbps) {
    if (channels != 1 && channels != 2) throw std::invalid_argument("mp3_encode: channels");
    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame) throw std::runtime_error("mp3_encode: lame_init failed");
    lame_set_num_channels(lame.get(), channels);
    lame_set_in_samplerate(lame.get(), sample_rate);
    lame_set_out_samplerate(lame.get(), sample_rate);
    lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 5);
    // No Xing/Info frame and no ID3 tag: the stream is frames only, byte for byte repeatable.
    lame_set_bWriteVbrTag(lame.get(), 0);
    lame_set_write_id3tag_automatic(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0) throw std::runtime_error("mp3_encode: bad parameters");

    std::vector<uint8_t> out;
    constexpr size_t CHUNK = 8192;
    // Sized to LAME's worst case for one chunk, 1.25 × samples + 7200: 8192 × 5 / 4 + 7200 = 17440
    // bytes. The flush reuses the same buffer.
    std::vector<unsigned char> buffer(CHUNK * 5 / 4 + 7200);
    for (size_t done = 0; done < frames; done += CHUNK) {
        // The last chunk may be short: 20000 frames give 8192, 8192, then 3616.
        const int n = static_cast<int>(frames - done < CHUNK ? frames - done : CHUNK);
        // done counts frames, so the sample offset is multiplied by channels. Zero frames skip the
        // loop, and only the flush writes.
        const int16_t* src = interleaved + done * channels;
        // Mono passes the same samples as both left and right. The interleaved entry point takes a
        // non-const pointer, hence the const_cast.
        const int written =
            channels == 2
                ? lame_encode_buffer_interleaved(lame.get(), const_cast<short*>(src), n,
                                                 buffer.data(), static_cast<int>(buffer.size()))
                : lame_encode_buffer(lame.get(), src, src, n, buffer.data(),
                                     static_cast<int>(buffer.size()));
        if (written < 0) throw std::runtime_error("mp3_encode: encoding failed");
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    const int written = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (written < 0) throw std::runtime_error("mp3_encode: flush failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    return out;
}
