// Any bytes as the soundtrack: decoding must end, keep inside its block and never crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "music/music.h"
#include "resources/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/virr_fuzz_mp3_" + std::to_string(getpid()) + ".mp3";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The block the demo would allocate: 13 times the file, growing from there.
    const int64_t capacity = int64_t(MUSIC_BUFFER_FACTOR) * int64_t(size);
    auto* block = static_cast<uint8_t*>(mm_alloc(static_cast<uint32_t>(capacity)));
    const int32_t length = mp3_decode_all(path.c_str(), block, capacity);
    if (length < 0 || length > mp3_output.capacity || length % 4 != 0) __builtin_trap();
    mm_free(mp3_output.block);  // the first block, or the one it grew into (the first is gone)
    return 0;
}
