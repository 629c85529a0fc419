// Per-pixel arithmetic of the line routines.
#pragma once
#include <cstdint>

// r_c = min(a_c + b_c, 255) for channels 0..2 (blue, green, red); byte 3 becomes 0.
inline uint32_t pixel_add_saturate(uint32_t a, uint32_t b) {
    uint32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        sum |= (c > 255 ? 255 : c) << shift;
    }
    return sum;
}
