#include "resources/screenshot.h"

#include <cstdio>
#include <string>

#include <jpeglib.h>
#include <unistd.h>

#include "resources/frame_list.h"
#include "resources/memory.h"
#include "resources/pack.h"

// libjpeg's fatal errors end the process as usual, but first the half-written temporary
// file goes, so a failed shot never leaves a broken picture behind.
struct ShotError {
    jpeg_error_mgr manager;
    FILE* file;
    const char* temp_path;
};

static void shot_error_exit(j_common_ptr cinfo) {
    ShotError* error = reinterpret_cast<ShotError*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    jpeg_destroy(cinfo);
    std::fclose(error->file);
    std::remove(error->temp_path);
    resources_exit(1);
}

void jpeg_save(const char* name, int32_t width, int32_t height, const uint32_t* pixels, int32_t quality) {
    frame_run();  // the picture as drawn so far
    jpeg_compress_struct cinfo;
    ShotError error{};
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = shot_error_exit;
    jpeg_create_compress(&cinfo);

    // Written beside the final name, then renamed over it: whole or not at all.
    const std::string temp = std::string(name) + ".tmp" + std::to_string(getpid());
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        jpeg_destroy_compress(&cinfo);
        file_error("can't create JPEG file", name);
    }
    error.file = file;
    error.temp_path = temp.c_str();
    jpeg_stdio_dest(&cinfo, file);

    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // first: it resets the quality
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    uint8_t* row = static_cast<uint8_t*>(mm_alloc(uint32_t(width) * 3));
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* src = pixels + size_t(cinfo.next_scanline) * uint32_t(width);
        for (int32_t x = 0; x < width; x++) {
            row[x * 3 + 0] = uint8_t(src[x] >> 16);
            row[x * 3 + 1] = uint8_t(src[x] >> 8);
            row[x * 3 + 2] = uint8_t(src[x]);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    std::fclose(file);
    jpeg_destroy_compress(&cinfo);
    mm_free(row);
    if (!written || std::rename(temp.c_str(), name) != 0) {
        std::remove(temp.c_str());
        file_error("can't create JPEG file", name);
    }
}
