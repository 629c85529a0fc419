// The JPEG loader on arbitrary files: libjpeg's errors and oversized pictures end through
// file_error, caught here; never a crash or a write out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/image.h"
#include "resources/memory.h"

namespace {

struct ProcessEnd {};
void throw_process_end(int) { throw ProcessEnd{}; }

// Releases what this input allocated and forgets it (see fuzz_pack.cpp).
void release_since(int32_t first) {
    for (int32_t i = first; i < mm_table.entry_count; i++) mm_free(mm_table.entries[i].block);
    mm_table.entry_count = first;
}

constexpr uint32_t CAPACITY = 1 << 18;  // pixels of the caller's buffer

// A scratch directory, memory-backed where /dev/shm exists: every input goes through a file.
std::string make_scratch(const char* leaf) {
    for (const char* base : {"/dev/shm/", "/tmp/"}) {
        std::string pattern = std::string(base) + leaf + "_XXXXXX";
        if (mkdtemp(pattern.data())) return pattern;
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = make_scratch("virr_fuzz_jpeg");
    if (chdir(dir.c_str()) != 0) std::abort();
    resources_exit_hook = throw_process_end;
    // The loaders' one-line reports go to standard output; libFuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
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
