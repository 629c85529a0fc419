// The pack check, lookup and reading on arbitrary pack bytes: never a crash, a hang or a
// read out of bounds; damaged packs end through file_error, caught here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "resources/pack.h"

namespace {

std::string scratch;  // an empty directory, so the disk fallback finds nothing

void read_through(const std::string& wanted) {
    std::string name = wanted;
    VFile* file = vfile_open(name.data());
    static uint8_t buffer[1 << 16];
    if (file->stream)
        while (vfile_read(file, buffer, sizeof buffer) == sizeof buffer) {
        }
    vfile_close(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_scratch("virr_fuzz_pack");
    scratch = std::filesystem::current_path().string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = scratch + "/input.dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The first entry's name (when it looks like one), so that matches happen too.
    std::string first;
    for (size_t i = 0; i < size && i < 255 && data[i] != 0x05 && data[i] != '/' && data[i] != 0; i++)
        first.push_back(char(data[i]));

    const int32_t mark = mm_table.entry_count;
    try {
        pack_open(path.c_str());
    } catch (const ProcessEnd&) {
        // Refused whole. The lookups still run on it, as on a pack damaged after it was
        // opened: their own checks are the last defence there.
    }
    try {
        for (const std::string& name : {first, std::string("data\\load.pcx"), std::string("music.mp3")})
            read_through(name);
    } catch (const ProcessEnd&) {
    }
    release_since(mark);
    if (pack_stream) std::fclose(pack_stream);
    pack_stream = nullptr;
    return 0;
}
