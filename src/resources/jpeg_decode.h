// Decoding a JPEG held in memory. The build takes one of two implementations: jpeg_decode.cpp
// on libjpeg, jpeg_decode_web.cpp (the page) on the browser's own decoder.
#pragma once
#include <cstdint>

// Decodes the whole picture into dst (rows of the picture's width, 0x00RRGGBB, grey in all
// three colour bytes) and sets last_image_width and last_image_height. Returns 0 on success,
// 1 on a decoder error (libjpeg: also on its warnings of data cut short or corrupt), 2 when
// the picture does not fit dst_capacity, 3 for a colour format other than RGB or grey.
int jpeg_decode(const uint8_t* bytes, uint32_t size, uint32_t* dst, uint32_t dst_capacity);
