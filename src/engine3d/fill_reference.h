// A plain, unoptimised second implementation of the ten fillers, kept beside the fast ones
// so that tests and benchmarks can compare them bit for bit. It shares no code with the
// fast edge walker (fill_edge.h) or its span kernels: the rounding helpers, the walk and
// every pixel rule are written out again, one pixel at a time, the way the steps read.
#pragma once
#include <cstdint>

struct FillVertex;
struct Material;

// Draws one triangle as the filler of `mode` (MODE_TEXTURE ... MODE_TEXTURE_COLOUR, raster.h)
// does, into render_width x render_height. The material must carry what the mode reads
// (texture, texture2), and `table` must be given for the table modes.
void fill_reference(int32_t mode, const FillVertex* a, const FillVertex* b, const FillVertex* c, uint32_t colour,
                    const uint8_t* table, const Material* material, uint32_t* pixels, float* depth);
