/*
 * Writes generated pictures to disk as 24-bit PCX, 8-bit indexed PCX or baseline JPEG, with every
 * file going through save_bytes, which ends the process with exit code 1 if the write fails. When
 * preview_dir is set, each saver also writes a PNG copy of the same pixels, packed as 0xRRGGBB,
 * into that directory.
 */
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "content/gen/content.h"
#include "content/lib/pcx_write.h"
#include "content/lib/png_write.h"

// Set by --preview: every picture is also written there as PNG, to look at while drawing.
std::string preview_dir;

namespace {

[[noreturn]] void fail(const std::string& path) {
    std::fprintf(stderr, "virr_content: cannot write %s\n", path.c_str());
    std::exit(1);
}

void preview(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    if (preview_dir.empty()) return;
    // If the path has no '/', find_last_of gives npos and the +1 wraps to 0, so the whole path is
    // kept. For example, "data/load.pcx" becomes preview_dir + "/load.pcx.png".
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::string out = preview_dir + "/" + base + ".png";
    if (!png_write_rgb(out.c_str(), width, height, pixels.data())) fail(out);
}

}  // namespace

void save_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (!write_file_bytes(path.c_str(), bytes)) fail(path);
}

void save_pcx24(const std::string& path, const Canvas& c, bool keyed) {
    std::vector<uint32_t> pixels = canvas_pixels(c, keyed);
    save_bytes(path, pcx_encode_rgb(c.width, c.height, pixels.data()));
    preview(path, c.width, c.height, pixels);
}

void save_pcx8(const std::string& path, int width, int height, const Indexed& picture) {
    save_bytes(path, pcx_encode_indexed(width, height, picture.indices.data(), picture.palette));
    // Returning here skips building the RGB expansion when no preview is wanted.
    if (preview_dir.empty()) return;
    std::vector<uint32_t> pixels(picture.indices.size());
    for (size_t i = 0; i < pixels.size(); i++) {
        // Each index selects three consecutive palette bytes (R, G, B), so index 2 reads bytes 6
        // to 8. The palette must therefore cover every index used.
        const uint8_t* e = picture.palette + 3 * picture.indices[i];
        pixels[i] = (uint32_t(e[0]) << 16) | (uint32_t(e[1]) << 8) | e[2];
    }
    preview(path, width, height, pixels);
}

void save_pcx8_quantized(const std::string& path, const Canvas& c, bool keyed) {
    save_pcx8(path, c.width, c.height, quantize(canvas_pixels(c, keyed)));
}

// Baseline JPEG through libjpeg with fixed settings (no timestamps), so the bytes repeat.
void save_jpeg(const std::string& path, const Canvas& c, int quality) {
    std::vector<uint32_t> pixels = canvas_pixels(c, false);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the output buffer itself. After jpeg_finish_compress, buffer and
    // size describe the whole stream, which is copied out before the buffer is released with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(c.width);
    cinfo.image_height = JDIMENSION(c.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(c.width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Canvas pixels are row-major with c.width entries per row. Each scanline is unpacked from
        // 0xRRGGBB into the interleaved RGB bytes that JCS_RGB expects.
        const uint32_t* src = pixels.data() + size_t(cinfo.next_scanline) * size_t(c.width);
        for (int x = 0; x < c.width; x++) {
            row[size_t(x) * 3] = uint8_t(src[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(src[x]);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    save_bytes(path, bytes);
    preview(path, c.width, c.height, pixels);
}
