// Scaling a frame into the window: by the largest whole multiple with nearest pixels, then
// the rest of the way linearly. Big pixels stay crisp and even; only the seams between them
// are blended, an output pixel or two wide.
#pragma once
#include <cstdint>
#include <vector>

// Per output column (and row): the two source pixels it blends and the weight of the
// second, 0 to 256. Rebuilt only when a size changes.
struct FrameScaleAxis {
    std::vector<int32_t> first, second;
    std::vector<uint16_t> weight;
};

struct FrameScale {
    int32_t src_width = 0, src_height = 0, dst_width = 0, dst_height = 0;
    FrameScaleAxis columns, rows;
    std::vector<uint32_t> blended_row;  // a source row pair blended vertically
};

// The whole multiple for a frame of src drawn at dst: at least 1, at most what fits.
int32_t frame_scale_factor(int32_t src_width, int32_t src_height, int32_t dst_width,
                           int32_t dst_height);

// The largest dst_width x dst_height inside the window that keeps the frame's aspect.
void frame_scale_fit(int32_t src_width, int32_t src_height, int32_t window_width,
                     int32_t window_height, int32_t* dst_width, int32_t* dst_height);

// Scales 0x00RRGGBB pixels (pitches in pixels); the output's top bytes are 0.
void frame_scale_run(FrameScale& scale, const uint32_t* src, int32_t src_width, int32_t src_height,
                     int32_t src_pitch, uint32_t* dst, int32_t dst_width, int32_t dst_height,
                     int32_t dst_pitch);
