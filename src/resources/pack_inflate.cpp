// Reading a "ZLIB" (gzip) entry of the pack through zlib, in chunks.
#include "resources/pack_inflate.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "resources/memory.h"

// Inflate state of a "ZLIB" entry: the gzip stream is read from the pack in chunks, never
// past the entry's stored bytes.
struct VFileInflate {
    z_stream z;
    int64_t input_offset;   // pack offset of the next stored byte to fetch
    uint32_t input_left;    // stored bytes not fetched yet
    uint32_t delivered;     // decompressed bytes handed out so far
    int finished;           // end of the gzip stream (or of its data) reached
    uint8_t input[16384];
};

// Sets up reading of a "ZLIB" entry at the stream's position; false when the data do not
// start like a gzip stream (the caller then treats the file as missing).
bool inflate_attach(VFile* file) {
    uint8_t magic[2];
    if (file->stored_length < 18 || std::fread(magic, 1, 2, pack_stream) != 2 || magic[0] != 0x1F || magic[1] != 0x8B)
        return false;
    VFileInflate* inf = static_cast<VFileInflate*>(mm_alloc(sizeof(VFileInflate)));
    if (inflateInit2(&inf->z, 16 + MAX_WBITS) != Z_OK) {  // 16: gzip wrapper
        mm_free(inf);
        return false;
    }
    inf->input_offset = file->data_start;
    inf->input_left = file->stored_length;
    file->inflater = inf;
    return true;
}

// zlib's own memory goes back before the process ends, so that nothing is left behind
// where the end is caught (tests, fuzzers).
[[noreturn]] static void inflate_damaged(VFileInflate* inf) {
    inflateEnd(&inf->z);
    file_error(PACK_DAMAGED, pack_path);
}

uint32_t inflate_read(VFile* file, uint8_t* out, uint32_t count) {
    VFileInflate* inf = file->inflater;
    // The header's size is the content's length: nothing beyond it is handed out.
    uint32_t want = std::min(count, file->size - std::min(file->size, inf->delivered));
    uint32_t done = 0;
    while (done < want && !inf->finished) {
        if (inf->z.avail_in == 0) {
            if (inf->input_left == 0) {
                inf->finished = 1;  // stream cut short: a short read
                break;
            }
            uint32_t chunk = std::min<uint32_t>(sizeof inf->input, inf->input_left);
            if (std::fseek(file->stream, long(inf->input_offset), SEEK_SET) != 0 ||
                std::fread(inf->input, 1, chunk, file->stream) != chunk)
                inflate_damaged(inf);
            inf->input_offset += chunk;
            inf->input_left -= chunk;
            inf->z.next_in = inf->input;
            inf->z.avail_in = chunk;
        }
        inf->z.next_out = out + done;
        inf->z.avail_out = want - done;
        int rc = inflate(&inf->z, Z_NO_FLUSH);
        done = want - inf->z.avail_out;
        if (rc == Z_STREAM_END) inf->finished = 1;
        else if (rc != Z_OK && rc != Z_BUF_ERROR) inflate_damaged(inf);
    }
    inf->delivered += done;
    file->position = inf->delivered;
    return done;
}

void inflate_release(VFile* file) {
    inflateEnd(&file->inflater->z);
    mm_free(file->inflater);
    file->inflater = nullptr;
}
