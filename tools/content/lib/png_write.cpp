/*
 * Writes 32-bit pixel buffers as 8-bit RGB or RGBA PNG files through libpng. png_write checks the
 * size, opens a temporary file and allocates the row buffer, then png_encode converts and emits
 * one row at a time. Only a fully encoded and closed file is renamed onto the path.
 */
#include "content/lib/png_write.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

// libpng reports errors by jumping back here; nothing with a destructor lies between.
static bool png_encode(FILE* f, int width, int height, const uint32_t* pixels, bool alpha, std::vector<uint8_t>& row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error longjmps back here with setjmp returning nonzero, so this same branch frees
    // whichever structs exist and reports false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each pixel is split into bytes R, G, B and, for RGBA, A last: 0x80FF2000 becomes FF 20 00
    // 80.
    const size_t channels = alpha ? 4 : 3;
    for (int y = 0; y < height; y++) {
        const uint32_t* src = pixels + size_t(y) * size_t(width);
        for (int x = 0; x < width; x++) {
            row[size_t(x) * channels + 0] = uint8_t(src[x] >> 16);
            row[size_t(x) * channels + 1] = uint8_t(src[x] >> 8);
            row[size_t(x) * channels + 2] = uint8_t(src[x]);
            if (alpha) row[size_t(x) * channels + 3] = uint8_t(src[x] >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

static bool png_write(const char* path, int width, int height, const uint32_t* pixels, bool alpha) {
    // Zero or negative sizes fail before any file is created.
    if (width <= 0 || height <= 0) return false;
    std::string temp = std::string(path) + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    // The row buffer lives here, outside the setjmp frame, so it is released normally whichever
    // way png_encode returns.
    std::vector<uint8_t> row(size_t(width) * (alpha ? 4 : 3));
    bool ok = png_encode(f, width, height, pixels, alpha, row);
    // A failed fclose fails the whole write, and the temporary is then removed rather than
    // renamed.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool png_write_rgb(const char* path, int width, int height, const uint32_t* pixels) {
    return png_write(path, width, height, pixels, false);
}

bool png_write_rgba(const char* path, int width, int height, const uint32_t* pixels) {
    return png_write(path, width, height, pixels, true);
}
