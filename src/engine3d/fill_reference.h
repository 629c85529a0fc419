// Plain, unoptimised transcription of the textured (mode 1) and flat (mode 2) fillers:
// one pixel at a time, the 16-pixel counter kept literally. The tests and the benchmark
// compare the real fillers against it bit for bit.
#pragma once
#include <cstdint>

struct FillVertex;

void fill_reference_texture(const FillVertex* a, const FillVertex* b, const FillVertex* c,
                            const uint32_t* texture, uint32_t* pixels, float* depth);
void fill_reference_flat(const FillVertex* a, const FillVertex* b, const FillVertex* c, uint32_t colour,
                         uint32_t* pixels, float* depth);
