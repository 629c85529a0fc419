#include "resources/screenshot.h"

void jpeg_save(const char* name, int32_t width, int32_t height, const uint32_t* pixels, int32_t quality) {}
