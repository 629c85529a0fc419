// The PCX loaders on arbitrary files: never a crash or a write out of bounds; damaged or
// oversized pictures end through file_error, caught here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/image.h"
#include "fuzz_support.h"

namespace {

constexpr uint32_t CAPACITY = 1 << 16;  // pixels of the caller's buffer

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_scratch("virr_fuzz_pcx");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen("input.pcx", "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // Exactly as large as the loader needs for this header (when it fits), so that any
    // write past the picture lands outside the block.
    uint32_t pixels = CAPACITY;
    if (size >= 12) {
        uint32_t w = (uint32_t(data[8] | data[9] << 8) + 1) & 0xFFFF, h = (uint32_t(data[10] | data[11] << 8) + 1) & 0xFFFF;
        if (uint64_t(w) * h <= CAPACITY) pixels = w * h;
    }
    std::vector<uint32_t> dst(pixels ? pixels : 1);

    const int32_t mark = mm_table.entry_count;
    try {
        pcx_load_pixels("input.pcx", dst.data(), pixels);
    } catch (const ProcessEnd&) {
    }
    try {
        if (pixels < CAPACITY) image_load_pcx("input.pcx");  // keeps each run quick
    } catch (const ProcessEnd&) {
    }
    release_since(mark);
    return 0;
}
