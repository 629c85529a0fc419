// Test helper: prints the colour (RRGGBB) of the given pixels of an xwd window dump.
//   virr_xwd_pixels FILE X Y [X Y ...]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

// Reads a 32-bit header field; the xwd header is always big-endian, whatever byte order the pixels
// use.
static uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Scales the bits under a mask to 0..255: shift down to the mask's lowest set bit, then stretch by
// its width. For mask 0xF800, shift is 11 and max is 31, so a field of 16 gives 131. A zero mask
// returns 0, which also keeps the shift search from running forever.
static uint32_t channel(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask >> shift & 1)) shift++;
    uint32_t v = (pixel & mask) >> shift, max = mask >> shift;
    return max == 255 ? v : v * 255 / max;
}

int main(int argc, char** argv) {
    // The program name, the file and whole X Y pairs always make an even count of at least four.
    if (argc < 4 || argc % 2) {
        std::fprintf(stderr, "usage: virr_xwd_pixels FILE X Y [X Y ...]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header fields read below end at byte 80, so 100 bytes holds all of them.
    if (d.size() < 100) {
        std::fprintf(stderr, "xwd: short file\n");
        return 1;
    }
    uint32_t header_size = be32(&d[0]), version = be32(&d[4]), format = be32(&d[8]);
    uint32_t width = be32(&d[16]), height = be32(&d[20]), byte_order = be32(&d[28]);
    uint32_t bits_per_pixel = be32(&d[44]), bytes_per_line = be32(&d[48]);
    uint32_t red_mask = be32(&d[56]), green_mask = be32(&d[60]), blue_mask = be32(&d[64]);
    uint32_t ncolors = be32(&d[76]);
    // Only version-7 dumps in ZPixmap format (2) with 24 or 32 bits per pixel are read.
    if (version != 7 || format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24)) {
        std::fprintf(stderr, "xwd: unsupported dump (version %u, format %u, %u bits)\n", version,
                     format, bits_per_pixel);
        return 1;
    }
    // Pixels start after the header and the colour map, which has twelve bytes per entry.
    size_t offset = header_size + size_t(ncolors) * 12;
    if (d.size() < offset + size_t(bytes_per_line) * height) {
        std::fprintf(stderr, "xwd: truncated image\n");
        return 1;
    }
    std::printf("size %ux%u\n", width, height);
    for (int i = 2; i + 1 < argc; i += 2) {
        uint32_t x = uint32_t(std::atoi(argv[i])), y = uint32_t(std::atoi(argv[i + 1]));
        if (x >= width || y >= height) {
            std::printf("%u,%u outside\n", x, y);
            continue;
        }
        const uint8_t* p = &d[offset + size_t(y) * bytes_per_line + x * (bits_per_pixel / 8)];
        uint32_t pixel = 0;
        // Byte order 0 puts the first byte lowest; otherwise the first byte is the highest, so at
        // 24 bits p[0] lands in bits 16..23.
        for (uint32_t b = 0; b < bits_per_pixel / 8; b++)
            pixel |= byte_order == 0 ? uint32_t(p[b]) << (8 * b)
                                     : uint32_t(p[b]) << (bits_per_pixel - 8 - 8 * b);
        std::printf("%u,%u %02X%02X%02X\n", x, y, channel(pixel, red_mask),
                    channel(pixel, green_mask), channel(pixel, blue_mask));
    }
    return 0;
}
