// Any bytes as the soundtrack: decoding must end, keep inside its block and never crash; a
// file with no sound in it ends through the process end, caught here.
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "music/music.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_scratch("virr_fuzz_mp3");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen("input.mp3", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The block the demo would allocate, growing from there.
    const int32_t mark = mm_table.entry_count;
    const int64_t capacity = music_first_block(int64_t(size));
    auto* block = static_cast<uint8_t*>(mm_alloc(static_cast<uint32_t>(capacity)));
    try {
        const int32_t length = mp3_decode_all("input.mp3", block, capacity);
        if (length <= 0 || length > mp3_output.capacity || length % 4 != 0) __builtin_trap();
    } catch (const ProcessEnd&) {
    }
    release_since(mark);
    return 0;
}
