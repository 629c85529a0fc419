// virrtool mp3: the soundtrack decoder's PCM, through the demo's own path (virtual files,
// the 13-fold block that grows when needed, always stereo at the stream's rate).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "music/music.h"
#include "resources/memory.h"
#include "resources/pack.h"
#include "virrtool/command.h"

static int cmd_mp3(int argc, char** argv);
static VirrCommand mp3_command(
    "mp3", "decode an MP3 file to raw PCM through the demo's decoder",
    "virrtool mp3 [--pack PACK] IN.mp3 OUT.raw\n"
    "  Writes signed 16-bit little-endian stereo samples, interleaved, and prints one\n"
    "  line 'RATE CHANNELS BYTES' on standard output. A file that gives no audio at all\n"
    "  is refused.\n"
    "  --pack PACK  look IN up in PACK first (as the demo finds \"music.mp3\"), then on\n"
    "               disk",
    cmd_mp3);

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

static int cmd_mp3(int argc, char** argv) {
    const char* pack = nullptr;
    // --pack is only recognised as the first argument. Its two words are dropped so that the rest
    // lines up as it would without it: "mp3 --pack P a.mp3 o.raw" leaves argc 3.
    if (argc >= 2 && !std::strcmp(argv[1], "--pack")) {
        if (argc < 3) return virr_usage_error(mp3_command, "--pack needs a file");
        pack = argv[2];
        argc -= 2;
        argv += 2;
    }
    // A lone "-" is not taken as an option.
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-' && argv[i][1])
            return virr_usage_error(mp3_command, (std::string("unknown option ") + argv[i]).c_str());
    if (argc != 3) return virr_usage_error(mp3_command, "expected IN.mp3 and OUT.raw");
    std::string in = argv[1];
    const char* out = argv[2];
    if (pack) {
        // Opening the pack here first lets a missing pack be reported by this command, with exit
        // status 1.
        if (FILE* f = std::fopen(pack, "rb")) {
            std::fclose(f);
        } else {
            return virr_fail(mp3_command, "cannot open pack %s", pack);
        }
        pack_open(pack);
    }

    VFile* file = vfile_open(in.data());
    if (!file->stream) return virr_fail(mp3_command, "cannot open %s", argv[1]);
    const int64_t size = file->size;
    vfile_close(file);

    // The byte capacity scales with the file's size. It is clamped to INT32_MAX rounded down to a
    // multiple of 4, so it fits both the uint32_t allocation and the int32_t length.
    const int64_t capacity = std::min<int64_t>(MUSIC_BUFFER_FACTOR * size, INT32_MAX & ~3);
    auto* block = static_cast<uint8_t*>(mm_alloc(static_cast<uint32_t>(capacity)));
    const int32_t length = mp3_decode_all(in.c_str(), block, capacity);
    // Not a single frame decoded: whatever the file is, it is no MP3 to the demo.
    if (length <= 0) return virr_fail(mp3_command, "no audio in %s", argv[1]);

    std::unique_ptr<FILE, FileCloser> f(std::fopen(out, "wb"));
    // The samples are taken from mp3_output.block, which also supplies the rate printed below.
    // fclose is called on the released pointer so that the deleter cannot close the stream a
    // second time.
    if (!f || std::fwrite(mp3_output.block, 1, size_t(length), f.get()) != size_t(length) ||
        std::fclose(f.release()) != 0) {
        // A failed or partial write leaves no output file behind.
        std::remove(out);
        return virr_fail(mp3_command, "cannot write %s", out);
    }
    // Standard output goes back to the real one first, so the result line is neither tagged nor
    // mixed with the error output. The channel count is always printed as 2.
    virr_data_output();
    std::printf("%d %d %d\n", int(mp3_output.rate), 2, int(length));
    return 0;
}
