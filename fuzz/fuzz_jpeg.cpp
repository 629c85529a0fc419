// The JPEG loader on arbitrary files: libjpeg's errors and oversized pictures end through
// file_error, caught here; never a crash or a write out of bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/image.h"
#include "fuzz_support.h"

namespace {

constexpr uint32_t CAPACITY = 1 << 18;  // pixels of the caller's buffer

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_scratch("virr_fuzz_jpeg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen("input.jpg", "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    static std::vector<uint32_t> dst(CAPACITY);
    const int32_t mark = mm_table.entry_count;
    try {
        image_load_jpeg("input.jpg", dst.data(), CAPACITY);
    } catch (const ProcessEnd&) {
    }
    release_since(mark);
    return 0;
}
