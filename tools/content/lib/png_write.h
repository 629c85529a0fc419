// PNG output of the tools: 8-bit RGB, or RGBA for pictures with a clear background.
#pragma once
#include <cstdint>

// pixels 0x00RRGGBB, rows top first. Written whole or not at all; false on failure.
bool png_write_rgb(const char* path, int width, int height, const uint32_t* pixels);
// pixels 0xAARRGGBB (alpha 0 clear, 255 opaque), rows top first.
bool png_write_rgba(const char* path, int width, int height, const uint32_t* pixels);
