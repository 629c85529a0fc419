// JPEG decoding in the page, by the browser's own decoder.
#include "resources/jpeg_decode.h"

#include "platform/web/web.h"
#include "resources/image.h"

int jpeg_decode(const uint8_t* bytes, uint32_t size, uint32_t* dst, uint32_t dst_capacity) {
    uint32_t width = 0, height = 0;
    const int32_t result = web_jpeg_decode(bytes, size, dst, dst_capacity, &width, &height);
    if (result != 0) return result;
    last_image_width = width;
    last_image_height = height;
    return 0;
}
