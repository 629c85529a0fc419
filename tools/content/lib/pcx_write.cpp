/*
 * Builds PCX images in memory and writes byte buffers to disk. Each encoder starts from the
 * 128-byte header made by pcx_header, then run-length codes every line through rle_line, one plane
 * at a time; the indexed form appends its palette after the image data. write_file_bytes goes
 * through a temporary file and a rename, so the target is replaced only by a complete write.
 */
#include "content/lib/pcx_write.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

void put16(std::vector<uint8_t>& out, size_t at, int value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

std::vector<uint8_t> pcx_header(int width, int height, int planes) {
    std::vector<uint8_t> out(128, 0);
    out[0] = 0x0A;  // manufacturer
    out[1] = 5;     // version
    out[2] = 1;     // RLE
    out[3] = 8;     // bits per pixel per plane
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, 72);
    put16(out, 14, 72);
    out[65] = uint8_t(planes);
    put16(out, 66, (width + 1) & ~1);  // bytes per line: even
    put16(out, 68, 1);                 // colour palette
    return out;
}

// One line (one plane) of bytes, runs never crossing the line's end.
void rle_line(std::vector<uint8_t>& out, const uint8_t* line, int length) {
    int i = 0;
    while (i < length) {
        uint8_t value = line[i];
        // Runs are capped at 63, the largest count the six low bits of a 0xC0 prefix can hold.
        int run = 1;
        while (i + run < length && run < 63 && line[i + run] == value) run++;
        // A lone byte below 0xC0 is written bare. A run, or any byte from 0xC0 up, gets a
        // 0xC0|count prefix so the reader never takes data for a count: three 0x05 bytes give C3
        // 05, and one 0xC8 gives C1 C8.
        if (run > 1 || value >= 0xC0) {
            out.push_back(uint8_t(0xC0 | run));
        }
        out.push_back(value);
        i += run;
    }
}

}  // namespace

std::vector<uint8_t> pcx_encode_rgb(int width, int height, const uint32_t* pixels) {
    std::vector<uint8_t> out = pcx_header(width, height, 3);
    // Width 5 gives 6 bytes. The pad byte stays 0 because only the first width bytes of the line
    // are ever overwritten.
    int line_length = (width + 1) & ~1;
    std::vector<uint8_t> line(size_t(line_length), 0);
    for (int y = 0; y < height; y++) {
        const uint32_t* row = pixels + size_t(y) * size_t(width);
        for (int shift : {16, 8, 0}) {
            for (int x = 0; x < width; x++) line[size_t(x)] = uint8_t(row[x] >> shift);
            rle_line(out, line.data(), line_length);
        }
    }
    return out;
}

std::vector<uint8_t> pcx_encode_indexed(int width, int height, const uint8_t* indices, const uint8_t palette[768]) {
    std::vector<uint8_t> out = pcx_header(width, height, 1);
    int line_length = (width + 1) & ~1;
    std::vector<uint8_t> line(size_t(line_length), 0);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) line[size_t(x)] = indices[size_t(y) * size_t(width) + size_t(x)];
        rle_line(out, line.data(), line_length);
    }
    out.push_back(0x0C);
    out.insert(out.end(), palette, palette + 768);
    return out;
}

bool write_file_bytes(const char* path, std::span<const uint8_t> bytes) {
    // For "out.pcx" in process 1234 the temporary is "out.pcx.tmp1234", beside the target.
    std::string temp = std::string(path) + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // A failed fclose also fails the write. rename runs only after both steps succeed, and any
    // failure deletes the temporary.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}
