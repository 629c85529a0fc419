// Saves a 0x00RRGGBB pixel buffer as a baseline JPEG ("shoot.jpg" in the demo).
#pragma once
#include <cstdint>

// Writes the file whole or not at all (a temporary file in the same directory, then a
// rename). The file cannot be created: file_error("can't create JPEG file", name).
void jpeg_save(const char* name, int32_t width, int32_t height, const uint32_t* pixels, int32_t quality);
