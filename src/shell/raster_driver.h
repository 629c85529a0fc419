// The frame buffer driver record: the one runtime indirection through which the
// demo and the 3D engine reach the frame, the depth buffer and the screen.
#pragma once
#include <cstdint>

#include "engine3d/raster_driver.h"

extern RasterDriver raster32_driver;  // the 32-bit frame driver (init, present, clears, shutdown)

// Display globals written once by init (the target size and centre live with the engine).
extern uint8_t screen_bpp;
extern int32_t requested_width, requested_height;

// Pixel conversions from 0x00RRGGBB words into a surface's format, `count` pixels.
void convert_to_8bpp(uint8_t* dst, const uint32_t* src, int32_t count);   // 3-3-2 index
void convert_to_15bpp(uint8_t* dst, const uint32_t* src, int32_t count);  // 5-5-5 words
void convert_to_16bpp(uint8_t* dst, const uint32_t* src, int32_t count);  // 5-6-5 words
void convert_to_24bpp(uint8_t* dst, const uint32_t* src, int32_t count);  // bytes B, G, R
void convert_to_32bpp(uint8_t* dst, const uint32_t* src, int32_t count);  // unchanged
// The 8-bit conversion without loading the colour table, and the load alone.
void convert_kernel_8bpp(uint8_t* dst, const uint32_t* src, int32_t count);
void palette_332_load();
// The fixed 3-3-2 colour table of 8-bit displays: 256 entries of R, G, B 6-bit values.
void palette_332_build(uint8_t* destination);
