#include "resources/blit.h"

void image_resample(Image& image, const Image& reference, int32_t design_width, int32_t design_height) {}
void image_blit_keyed(int32_t x, int32_t y, const Image& src, const Image& dst) {}
void image_blit_fade(int32_t x, int32_t y, uint8_t level, const Image& src, const Image& dst) {}
void image_blit_fade_map(int32_t x, int32_t y, int32_t bias, const Image& src, const Image& map, const Image& dst) {}
void image_blit_add(int32_t x, int32_t y, const Image& src, const Image& dst, uint8_t level_blue,
                    uint8_t level_green, uint8_t level_red) {}
void pixels_copy(uint32_t* dst, const uint32_t* src, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 4; i++) dst[i] = src[i];
}
void pixels_fill(uint32_t* dst, uint32_t value, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 4; i++) dst[i] = value;
}
void pixels_invert(const uint32_t* src, uint32_t* dst, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) dst[i] = ~src[i] | 0xFF000000u;
}
