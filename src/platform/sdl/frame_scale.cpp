#include "platform/sdl/frame_scale.h"

#include <algorithm>
#include <cstring>

namespace {

// x = a + (b - a) * weight / 256 per channel; red and blue share one multiply, each in its
// own 16-bit lane (255 * 256 still fits).
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t keep = 256 - weight;
    uint32_t rb = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8 & 0xFF00FF;
    uint32_t g = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8 & 0x00FF00;
    return rb | g;
}

// Output pixel i sits at (i + 1/2) * up / dst - 1/2 in the picture scaled up by `factor`
// (size up); it blends the two upscaled pixels around that point, which belong to source
// pixels p / factor. Inside a big pixel both are the same and the weight is 0.
void axis_build(FrameScaleAxis& axis, int32_t src, int32_t dst, int32_t factor) {
    axis.first.resize(size_t(dst));
    axis.second.resize(size_t(dst));
    axis.weight.resize(size_t(dst));
    const int64_t up = int64_t(src) * factor, den = 2 * int64_t(dst);
    for (int32_t i = 0; i < dst; i++) {
        int64_t num = (2 * int64_t(i) + 1) * up - dst;  // the position times den
        int64_t u = 0, weight = 0;
        if (num > 0) {
            u = num / den;
            weight = num % den * 256 / den;
        }
        if (u >= up - 1) {  // past the last pixel's centre: no neighbour to the right
            u = up - 1;
            weight = 0;
        }
        int32_t a = int32_t(u / factor), b = int32_t((u + 1) / factor);
        if (a == b) weight = 0;
        axis.first[size_t(i)] = a;
        axis.second[size_t(i)] = a == b ? a : b;
        axis.weight[size_t(i)] = uint16_t(weight);
    }
}

}  // namespace

int32_t frame_scale_factor(int32_t src_width, int32_t src_height, int32_t dst_width,
                           int32_t dst_height) {
    if (src_width <= 0 || src_height <= 0) return 1;
    return std::max(1, std::min(dst_width / src_width, dst_height / src_height));
}

void frame_scale_fit(int32_t src_width, int32_t src_height, int32_t window_width,
                     int32_t window_height, int32_t* dst_width, int32_t* dst_height) {
    *dst_width = window_width;
    *dst_height = window_height;
    if (src_width <= 0 || src_height <= 0) return;
    // Wider than the frame: full height, bars left and right; else full width.
    if (int64_t(window_width) * src_height > int64_t(window_height) * src_width)
        *dst_width = int32_t(int64_t(window_height) * src_width / src_height);
    else
        *dst_height = int32_t(int64_t(window_width) * src_height / src_width);
    *dst_width = std::max(*dst_width, 1);
    *dst_height = std::max(*dst_height, 1);
}

void frame_scale_run(FrameScale& scale, const uint32_t* src, int32_t src_width, int32_t src_height,
                     int32_t src_pitch, uint32_t* dst, int32_t dst_width, int32_t dst_height,
                     int32_t dst_pitch) {
    if (src_width <= 0 || src_height <= 0 || dst_width <= 0 || dst_height <= 0) return;
    if (scale.src_width != src_width || scale.src_height != src_height ||
        scale.dst_width != dst_width || scale.dst_height != dst_height) {
        int32_t factor = frame_scale_factor(src_width, src_height, dst_width, dst_height);
        axis_build(scale.columns, src_width, dst_width, factor);
        axis_build(scale.rows, src_height, dst_height, factor);
        scale.blended_row.resize(size_t(src_width));
        scale.src_width = src_width;
        scale.src_height = src_height;
        scale.dst_width = dst_width;
        scale.dst_height = dst_height;
    }
    const int32_t* first = scale.columns.first.data();
    const int32_t* second = scale.columns.second.data();
    const uint16_t* weight = scale.columns.weight.data();
    for (int32_t y = 0; y < dst_height; y++) {
        const int32_t r0 = scale.rows.first[size_t(y)], r1 = scale.rows.second[size_t(y)];
        const uint32_t wy = scale.rows.weight[size_t(y)];
        uint32_t* out = dst + int64_t(y) * dst_pitch;
        // Rows inside one big pixel repeat the row above.
        if (y > 0 && r0 == scale.rows.first[size_t(y) - 1] && r1 == scale.rows.second[size_t(y) - 1] &&
            wy == scale.rows.weight[size_t(y) - 1]) {
            std::memcpy(out, out - dst_pitch, size_t(dst_width) * 4);
            continue;
        }
        const uint32_t* line = src + int64_t(r0) * src_pitch;
        if (wy != 0) {
            const uint32_t* below = src + int64_t(r1) * src_pitch;
            uint32_t* mixed = scale.blended_row.data();
            for (int32_t x = 0; x < src_width; x++) mixed[x] = blend(line[x], below[x], wy);
            line = mixed;
        }
        // Most columns sit inside a big pixel: a copy, not a blend.
        for (int32_t x = 0; x < dst_width; x++) {
            const uint32_t w = weight[x];
            out[x] = w ? blend(line[first[x]], line[second[x]], w) : line[first[x]] & 0xFFFFFF;
        }
    }
}
