// Reading a "ZLIB" (gzip) entry of the pack in the page: the browser's gzip decoder takes the
// whole stream at once (it checks the trailer and refuses bytes after it); reads then copy
// from the result.
#include <algorithm>
#include <cstring>

#include "platform/web/web.h"
#include "resources/memory.h"
#include "resources/pack_inflate.h"

struct VFileInflate {
    uint8_t* content;    // the entry's `size` bytes
    uint32_t delivered;  // handed out so far
};

// The entry's content, or -1 when the stream is damaged or cut short. One byte of room past
// the size shows a stream that gives more.
static int64_t gunzip_entry(FILE* stream, int64_t data_start, uint32_t stored_length, uint8_t* out,
                            uint32_t room) {
    uint8_t* stored = static_cast<uint8_t*>(mm_alloc(stored_length ? stored_length : 1));
    int64_t length = -1;
    if (std::fseek(stream, long(data_start), SEEK_SET) == 0 &&
        std::fread(stored, 1, stored_length, stream) == stored_length)
        length = web_gunzip(stored, stored_length, out, room);
    mm_free(stored);
    return length;
}

bool gzip_entry_sound(FILE* stream, const PackEntry& entry) {
    if (entry.size == UINT32_MAX) return false;  // no room for the byte that shows more
    uint8_t* out = static_cast<uint8_t*>(mm_alloc(entry.size + 1));
    const bool sound = gunzip_entry(stream, entry.data_start, entry.stored_length, out, entry.size + 1) == entry.size;
    mm_free(out);
    return sound;
}

bool inflate_attach(VFile* file) {
    uint8_t magic[2];
    if (file->stored_length < GZIP_MIN_LENGTH || std::fread(magic, 1, 2, pack_stream) != 2 || magic[0] != 0x1F ||
        magic[1] != 0x8B)
        return false;
    auto* inf = static_cast<VFileInflate*>(mm_alloc(sizeof(VFileInflate)));
    inf->content = static_cast<uint8_t*>(mm_alloc(file->size + 1));
    const int64_t length = gunzip_entry(pack_stream, file->data_start, file->stored_length, inf->content, file->size + 1);
    file->inflater = inf;
    // Checked whole here already: any disagreement with the size is damage.
    if (length != file->size) {
        inflate_release(file);
        file_error(PACK_DAMAGED, pack_path);
    }
    return true;
}

uint32_t inflate_read(VFile* file, uint8_t* out, uint32_t count) {
    VFileInflate* inf = file->inflater;
    const uint32_t done = std::min(count, file->size - inf->delivered);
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
