#include "resources/image.h"

#include "resources/memory.h"
#include "resources/pack.h"

uint32_t last_image_width = 0;
uint32_t last_image_height = 0;
int jpeg_substitution = 0;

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

Image image_load_pcx(const char* name) { return image_create(1, 1); }
void image_load_pixels(char* name, uint32_t* dst, uint32_t dst_capacity) {}
void pcx_load_pixels(const char* name, uint32_t* dst, uint32_t dst_capacity) {}
void image_load_jpeg(const char* name, uint32_t* dst, uint32_t dst_capacity) {}

void texture_resample_256(uint32_t src_width, uint32_t src_height, const uint32_t* src, uint32_t* dst) {
    for (uint32_t v = 0; v < 256; v++) {
        const uint32_t* row = src + (v * src_height / 256) * src_width;
        for (uint32_t u = 0; u < 256; u++) dst[v * 256 + u] = row[u * src_width / 256];
    }
}
