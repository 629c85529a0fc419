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
    int finished;           // end of the gzip stream reached (trailer checked by zlib)
    int verified;           // read to its size and found to end there
    uint8_t input[16384];
};

static bool read_at(FILE* stream, int64_t offset, uint8_t* out, size_t count) {
    return std::fseek(stream, long(offset), SEEK_SET) == 0 && std::fread(out, 1, count, stream) == count;
}

// Inflated whole, output dropped (zlib checks the trailer's CRC-32 and length at the end).
bool gzip_entry_sound(FILE* stream, const PackEntry& entry) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;  // 16: gzip wrapper
    uint8_t input[16384], output[65536];
    int64_t offset = entry.data_start;
    uint32_t left = entry.stored_length;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.avail_in == 0) {
            if (left == 0) break;  // cut short
            uint32_t chunk = std::min<uint32_t>(sizeof input, left);
            if (!read_at(stream, offset, input, chunk)) break;
            offset += chunk;
            left -= chunk;
            z.next_in = input;
            z.avail_in = chunk;
        }
        z.next_out = output;
        z.avail_out = sizeof output;
        rc = inflate(&z, Z_NO_FLUSH);
    }
    const bool sound = rc == Z_STREAM_END && z.avail_in == 0 && left == 0 && z.total_out == entry.size;
    inflateEnd(&z);
    return sound;
}

bool inflate_attach(VFile* file) {
    uint8_t magic[2];
    if (file->stored_length < GZIP_MIN_LENGTH || std::fread(magic, 1, 2, pack_stream) != 2 || magic[0] != 0x1F || magic[1] != 0x8B)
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

// Feeds the next chunk of stored bytes to zlib. False when every stored byte has been fed.
static bool inflate_refill(VFile* file) {
    VFileInflate* inf = file->inflater;
    if (inf->input_left == 0) return false;
    uint32_t chunk = std::min<uint32_t>(sizeof inf->input, inf->input_left);
    if (std::fseek(file->stream, long(inf->input_offset), SEEK_SET) != 0 ||
        std::fread(inf->input, 1, chunk, file->stream) != chunk)
        inflate_damaged(inf);
    inf->input_offset += chunk;
    inf->input_left -= chunk;
    inf->z.next_in = inf->input;
    inf->z.avail_in = chunk;
    return true;
}

// Once all `size` bytes are out, the stream must end right there: zlib then checks the
// trailer's CRC-32 and length, and no stored byte may follow the trailer. Without this a
// deflate stream damaged in its middle would pass as long as it inflated to the size.
static void inflate_verify_end(VFile* file) {
    VFileInflate* inf = file->inflater;
    uint8_t spill[64];
    while (!inf->finished) {
        if (inf->z.avail_in == 0 && !inflate_refill(file)) inflate_damaged(inf);  // cut short
        inf->z.next_out = spill;
        inf->z.avail_out = sizeof spill;
        int rc = inflate(&inf->z, Z_NO_FLUSH);
        if (inf->z.avail_out != sizeof spill) inflate_damaged(inf);  // more content than the size
        if (rc == Z_STREAM_END) inf->finished = 1;
        else if (rc != Z_OK) inflate_damaged(inf);
    }
    if (inf->z.avail_in != 0 || inf->input_left != 0) inflate_damaged(inf);
    inf->verified = 1;
}

uint32_t inflate_read(VFile* file, uint8_t* out, uint32_t count) {
    VFileInflate* inf = file->inflater;
    // The header's size is the content's length: nothing beyond it is handed out.
    uint32_t want = std::min(count, file->size - std::min(file->size, inf->delivered));
    uint32_t done = 0;
    while (done < want) {
        // The stream ended, or its stored bytes did, before the size: less content than claimed.
        if (inf->finished) inflate_damaged(inf);
        if (inf->z.avail_in == 0 && !inflate_refill(file)) inflate_damaged(inf);
        inf->z.next_out = out + done;
        inf->z.avail_out = want - done;
        int rc = inflate(&inf->z, Z_NO_FLUSH);
        done = want - inf->z.avail_out;
        if (rc == Z_STREAM_END) inf->finished = 1;
        else if (rc != Z_OK) inflate_damaged(inf);
    }
    inf->delivered += done;
    file->position = inf->delivered;
    if (inf->delivered == file->size && !inf->verified) inflate_verify_end(file);
    return done;
}

void inflate_release(VFile* file) {
    inflateEnd(&file->inflater->z);
    mm_free(file->inflater);
    file->inflater = nullptr;
}
