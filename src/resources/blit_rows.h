// Row kernels of the 2D operations. Each comes as a plain per-channel reference, written
// the way the rule reads, and a four-pixels-a-step SSE2 version that must give the same
// bits (the tests compare them). The operations in blit.cpp clip, then call the fast ones.
#pragma once
#include <cstdint>

// r = s != 0 ? s : d
void blit_row_keyed_reference(const uint32_t* s, uint32_t* d, uint32_t n);
// s != 0: r_c = s_c > d_c ? max(s_c - level, d_c) : min(s_c + level, d_c); r_3 = s_3
void blit_row_fade_reference(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t level);
// as fade, level = clamp(byte 0 of m + bias, 0, 255); bias already within -256..256
void blit_row_fade_map_reference(const uint32_t* s, const uint32_t* m, uint32_t* d, uint32_t n, int32_t bias);
// r_c = min(255, d_c + max(0, s_c - (255 - level_c))); r_3 = d_3. levels: byte c = level_c
void blit_row_add_reference(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t levels);
// r_c = 255 - s_c; r_3 = 255
void blit_row_invert_reference(const uint32_t* s, uint32_t* d, uint32_t n);

void blit_row_keyed(const uint32_t* s, uint32_t* d, uint32_t n);
void blit_row_fade(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t level);
void blit_row_fade_map(const uint32_t* s, const uint32_t* m, uint32_t* d, uint32_t n, int32_t bias);
void blit_row_add(const uint32_t* s, uint32_t* d, uint32_t n, uint32_t levels);
void blit_row_invert(const uint32_t* s, uint32_t* d, uint32_t n);
// r = value
void blit_row_fill(uint32_t* d, uint32_t n, uint32_t value);
