// 2D compositing on Image records and runs of 0x00RRGGBB pixels. Per channel c (0 blue,
// 1 green, 2 red), no carry between channels. The source word 0 is the colour key of the
// keyed and fading blits. The destination record is not changed, only its pixels.
#pragma once
#include <cstdint>

#include "resources/image.h"

// Scales `image` from a design space (640 x 480 for the demo's pictures) to the size of
// `reference` (the screen), into new memory; the old block is released.
void image_resample(Image& image, const Image& reference, int32_t design_width, int32_t design_height);

// r = s where s != 0
void image_blit_keyed(int32_t x, int32_t y, const Image& src, const Image& dst);
// where s != 0: r_c = s_c moved toward d_c by at most level; byte 3 from s.
// level 0 shows src fully, 255 keeps dst's colours.
void image_blit_fade(int32_t x, int32_t y, uint8_t level, const Image& src, const Image& dst);
// as image_blit_fade with level = clamp(map byte 0 + bias, 0, 255) per pixel; map has src's size
void image_blit_fade_map(int32_t x, int32_t y, int32_t bias, const Image& src, const Image& map, const Image& dst);
// r_c = min(255, d_c + max(0, s_c - (255 - level_c))); byte 3 from d; no key.
// Never writes the destination's last column or last row.
void image_blit_add(int32_t x, int32_t y, const Image& src, const Image& dst, uint8_t level_blue,
                    uint8_t level_green, uint8_t level_red);

// bytes / 4 words each.
void pixels_copy(uint32_t* dst, const uint32_t* src, uint32_t bytes);
void pixels_fill(uint32_t* dst, uint32_t value, uint32_t bytes);
// r_c = 255 - s_c, byte 3 = 255, for count pixels (the demo passes the frame's size).
void pixels_invert(const uint32_t* src, uint32_t* dst, uint32_t count);
