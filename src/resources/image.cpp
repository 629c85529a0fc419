#include "resources/image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "resources/jpeg_decode.h"
#include "resources/memory.h"
#include "resources/pack.h"

uint32_t last_image_width = 0;
uint32_t last_image_height = 0;
int jpeg_substitution = 0;

static constexpr uint32_t PCX_HEADER_SIZE = 128;
static constexpr uint32_t PCX_PALETTE_SIZE = 768;
static const char* PCX_DAMAGED = "pcx file is damaged";
static const char* TOO_LARGE = "picture too large for its buffer";

Image image_create(uint32_t width, uint32_t height) {
    Image image{};
    image.width = width;
    image.height = height;
    image.pixels = static_cast<uint32_t*>(mm_alloc(width * height * 4));
    image.pixel_block = image.pixels;
    return image;
}

Image image_wrap(uint32_t width, uint32_t height, uint32_t* pixels) {
    Image image{};
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    image.pixel_block = pixels;
    return image;
}

// A writable copy of a data name: vfile_open lower-cases it in place.
struct NameCopy {
    char text[PACK_PATH_MAX];
    explicit NameCopy(const char* name) { std::snprintf(text, sizeof text, "%s", name); }
};

// The whole content of an open file, in a block from mm_alloc (at least one byte, so that
// an empty file still gives a block).
static uint8_t* vfile_read_all(VFile* file) {
    uint8_t* bytes = static_cast<uint8_t*>(mm_alloc(file->size ? file->size : 1));
    vfile_read(file, bytes, file->size);
    return bytes;
}

// The whole content of the data file named by `copy` (lower-cased in it while a pack is
// open); a file found nowhere ends with file_error(missing, name).
static uint8_t* data_file_read(NameCopy& copy, const char* missing, uint32_t& size) {
    VFile* file = vfile_open(copy.text);
    if (!file->stream) file_error(missing, copy.text);
    size = file->size;
    uint8_t* bytes = vfile_read_all(file);
    vfile_close(file);
    return bytes;
}

// A PCX file in memory and what its header says.
struct PcxFile {
    const uint8_t* bytes;
    uint32_t size;
    uint32_t width;        // maximum x + 1, kept to 16 bits
    uint32_t height;       // maximum y + 1, kept to 16 bits
    uint32_t line_length;  // bytes per plane line in the file: width rounded up to even
    int planes;            // 1 or 3
    uint32_t data_end;     // where the run-length data end: the palette or the file's end
};

static PcxFile pcx_parse(const uint8_t* bytes, uint32_t size, const char* name) {
    if (size < PCX_HEADER_SIZE) file_error(PCX_DAMAGED, name);
    PcxFile pcx{};
    pcx.bytes = bytes;
    pcx.size = size;
    pcx.width = (uint32_t(bytes[8] | bytes[9] << 8) + 1) & 0xFFFF;
    pcx.height = (uint32_t(bytes[10] | bytes[11] << 8) + 1) & 0xFFFF;
    pcx.line_length = (pcx.width + 1) & ~1u;
    pcx.planes = bytes[65];
    pcx.data_end = size;
    // Only 8 bits in one plane (palette) or three planes (red, green, blue) can be drawn;
    // anything else would come out black.
    const int bits = bytes[3];
    if (bits != 8 || (pcx.planes != 1 && pcx.planes != 3)) file_error(PCX_DAMAGED, name);
    if (pcx.width == 0 || pcx.height == 0) file_error(PCX_DAMAGED, name);
    if (pcx.planes == 1) {
        if (size < PCX_HEADER_SIZE + PCX_PALETTE_SIZE) file_error(PCX_DAMAGED, name);
        pcx.data_end = size - PCX_PALETTE_SIZE;  // a file cut short would decode its palette
    }
    return pcx;
}

// Run-length decoding of `length` bytes from data[*pos..end). A byte of 0xC0 or more
// repeats the next byte (low six bits) times; bytes of a run beyond `length` are dropped.
// False when the data end before `length` bytes are placed.
static bool pcx_rle_decode(const uint8_t* data, uint32_t& pos, uint32_t end, uint8_t* out, uint32_t length) {
    uint32_t placed = 0;
    while (placed < length && pos < end) {
        uint8_t code = data[pos++];
        if (code < 0xC0) {
            out[placed++] = code;
            continue;
        }
        if (pos >= end) break;
        uint8_t value = data[pos++];
        uint32_t count = std::min<uint32_t>(code & 0x3F, length - placed);
        std::memset(out + placed, value, count);
        placed += count;
    }
    return placed == length;
}

// Decodes the picture into dst (rows of exactly width pixels). Only the colour bytes are
// written; byte 3 keeps what dst holds. Lines in the file are line_length bytes long; the
// pad byte of an odd width is decoded and dropped. Data that end before the picture is
// complete: file_error(PCX_DAMAGED, name).
static void pcx_decode(const PcxFile& pcx, uint32_t* dst, const char* name) {
    const uint32_t width = pcx.width, height = pcx.height, line_length = pcx.line_length;
    uint32_t pos = PCX_HEADER_SIZE;
    if (pcx.planes == 1) {
        const uint8_t* palette = pcx.bytes + pcx.size - PCX_PALETTE_SIZE;
        uint8_t* indices = static_cast<uint8_t*>(mm_alloc(line_length * height));
        if (!pcx_rle_decode(pcx.bytes, pos, pcx.data_end, indices, line_length * height)) file_error(PCX_DAMAGED, name);
        for (uint32_t y = 0; y < height; y++) {
            const uint8_t* line = indices + y * line_length;
            uint32_t* row = dst + y * width;
            for (uint32_t x = 0; x < width; x++) {
                const uint8_t* rgb = palette + line[x] * 3;
                row[x] = (row[x] & 0xFF000000u) | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
            }
        }
        mm_free(indices);
        return;
    }
    uint8_t* line = static_cast<uint8_t*>(mm_alloc(line_length));
    for (uint32_t y = 0; y < height; y++) {
        uint32_t* row = dst + y * width;
        for (int shift : {16, 8, 0}) {  // red, green, blue planes
            if (!pcx_rle_decode(pcx.bytes, pos, pcx.data_end, line, line_length)) file_error(PCX_DAMAGED, name);
            const uint32_t mask = ~(0xFFu << shift);
            for (uint32_t x = 0; x < width; x++) row[x] = (row[x] & mask) | uint32_t(line[x]) << shift;
        }
    }
    mm_free(line);
}

Image image_load_pcx(const char* name) {
    NameCopy copy(name);
    VFile* file = vfile_open(copy.text);
    if (!file->stream) {
        // A missing picture is a failure, not a success.
        resources_fatal((std::string("pcx file doesn't exist ") + copy.text + "\n").c_str());
    }
    uint32_t size = file->size;
    uint8_t* bytes = vfile_read_all(file);
    vfile_close(file);
    PcxFile pcx = pcx_parse(bytes, size, copy.text);
    if (uint64_t(pcx.width) * pcx.height > IMAGE_MAX_PIXELS) file_error(TOO_LARGE, copy.text);
    Image image = image_create(pcx.width, pcx.height);
    pcx_decode(pcx, image.pixels, copy.text);
    mm_free(bytes);
    return image;
}

void pcx_load_pixels(const char* name, uint32_t* dst, uint32_t dst_capacity) {
    NameCopy copy(name);
    uint32_t size;
    uint8_t* bytes = data_file_read(copy, "pcx file doesn't exist", size);
    PcxFile pcx = pcx_parse(bytes, size, copy.text);
    if (uint64_t(pcx.width) * pcx.height > dst_capacity) file_error(TOO_LARGE, copy.text);
    last_image_width = pcx.width;
    last_image_height = pcx.height;
    pcx_decode(pcx, dst, copy.text);
    mm_free(bytes);
}

void image_load_jpeg(const char* name, uint32_t* dst, uint32_t dst_capacity) {
    NameCopy copy(name);
    // Read through the virtual file, so a JPEG inside the pack may be stored either way.
    uint32_t size;
    uint8_t* bytes = data_file_read(copy, "JPEG file doesn't exist", size);
    int result = jpeg_decode(bytes, size, dst, dst_capacity);
    mm_free(bytes);
    if (result == 2) file_error(TOO_LARGE, copy.text);
    if (result != 0) file_error("error loading JPEG file", copy.text);
}

static bool ends_with(const char* ext, const char* three) { return std::memcmp(ext, three, 3) == 0; }

void image_load_pixels(char* name, uint32_t* dst, uint32_t dst_capacity) {
    size_t length = std::strlen(name);
    if (length < 3) return;
    char* ext = name + length - 3;
    if (jpeg_substitution &&
        (ends_with(ext, "gif") || ends_with(ext, "tga") || ends_with(ext, "tif") || ends_with(ext, "png")))
        std::memcpy(ext, "jpg", 3);
    if (ends_with(ext, "jpg")) image_load_jpeg(name, dst, dst_capacity);
    else if (ends_with(ext, "pcx")) pcx_load_pixels(name, dst, dst_capacity);
    else if (ends_with(ext, "tga")) std::printf("tga not supported yet...\n");
}

void texture_resample_256(uint32_t src_width, uint32_t src_height, const uint32_t* src, uint32_t* dst) {
    for (uint32_t v = 0; v < 256; v++) {
        const uint32_t* row = src + (v * src_height / 256) * src_width;
        for (uint32_t u = 0; u < 256; u++) dst[v * 256 + u] = row[u * src_width / 256];
    }
}
