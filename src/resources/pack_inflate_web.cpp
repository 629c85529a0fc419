// Reading a "ZLIB" (gzip) entry of the pack in the page: the whole entry goes to the
// browser's gzip decoder once, when it is opened; reads then copy from the result.
#include <algorithm>
#include <cstring>

#include "platform/web/web.h"
#include "resources/memory.h"
#include "resources/pack_inflate.h"

struct VFileInflate {
    uint8_t* content;    // the decoded bytes, up to the header's size
    uint32_t length;     // how many the stream gave
    uint32_t delivered;  // handed out so far
};

bool inflate_attach(VFile* file) {
    uint8_t magic[2];
    if (file->stored_length < 18 || std::fread(magic, 1, 2, pack_stream) != 2 || magic[0] != 0x1F || magic[1] != 0x8B)
        return false;
    uint8_t* stored = static_cast<uint8_t*>(mm_alloc(file->stored_length));
    if (std::fseek(pack_stream, long(file->data_start), SEEK_SET) != 0 ||
        std::fread(stored, 1, file->stored_length, pack_stream) != file->stored_length)
        file_error(PACK_DAMAGED, pack_path);
    auto* inf = static_cast<VFileInflate*>(mm_alloc(sizeof(VFileInflate)));
    inf->content = static_cast<uint8_t*>(mm_alloc(file->size ? file->size : 1));
    // The browser does not tell a stream cut short from a damaged one: both are damaged here.
    const int64_t length = web_gunzip(stored, file->stored_length, inf->content, file->size);
    mm_free(stored);
    if (length < 0) file_error(PACK_DAMAGED, pack_path);
    inf->length = uint32_t(length);
    file->inflater = inf;
    return true;
}

uint32_t inflate_read(VFile* file, uint8_t* out, uint32_t count) {
    VFileInflate* inf = file->inflater;
    const uint32_t done = std::min(count, inf->length - inf->delivered);
    std::memcpy(out, inf->content + inf->delivered, done);
    inf->delivered += done;
    file->position = inf->delivered;
    return done;
}

void inflate_release(VFile* file) {
    mm_free(file->inflater->content);
    mm_free(file->inflater);
    file->inflater = nullptr;
}
