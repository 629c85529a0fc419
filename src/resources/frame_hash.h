// The frame hash behind every golden value, native and in the page: 64-bit FNV-1a over each
// row's bytes as they lie in memory (four per 32-bit pixel). Changing it changes every golden hash.
#pragma once
#include <cstddef>
#include <cstdint>

inline uint64_t frame_hash(const uint8_t* rows, int32_t row_bytes, int32_t height, size_t pitch) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* row = rows + size_t(y) * pitch;
        for (int32_t i = 0; i < row_bytes; i++) h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

// A packed frame of 32-bit pixels.
inline uint64_t frame_hash(const uint32_t* pixels, int32_t width, int32_t height) {
    return frame_hash(reinterpret_cast<const uint8_t*>(pixels), width * 4, height, size_t(width) * 4);
}
