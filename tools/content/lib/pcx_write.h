// PCX encoders for fixtures and the demo's pictures. They write what the program's PCX
// loader reads: version 5, RLE, 8 bits per plane, lines of width rounded up to an even
// number of bytes (the pad byte is 0), maximum x/y = size - 1 at offsets 8 and 10, planes
// at offset 65.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

// 24-bit picture in three planes (red, green, blue per line); pixels 0x00RRGGBB, rows top first.
std::vector<uint8_t> pcx_encode_rgb(int width, int height, const uint32_t* pixels);
// 8-bit palette picture; the palette (R, G, B bytes of 256 entries) follows the marker 0x0C.
std::vector<uint8_t> pcx_encode_indexed(int width, int height, const uint8_t* indices, const uint8_t palette[768]);

// Writes the file whole or not at all (temporary file beside it, then rename).
bool write_file_bytes(const char* path, std::span<const uint8_t> bytes);
