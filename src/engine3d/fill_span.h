// The span kernels under the edge walker (fill_edge.h), one set per instruction-set level,
// chosen once at start (cpu_level.h). A span kernel draws n >= 1 pixels of one row from p
// and d: s holds the walker's values at the first pixel centre (1/z first), dx their steps
// per pixel; the values are those the filler's kernel loads (fill.cpp).
#pragma once
#include <cstdint>

#include "engine3d/cpu_level.h"

// What a span reads besides its values: textures, colour table, flat colour or table level.
struct SpanParams {
    const uint32_t* texture;
    const uint32_t* texture2;
    const uint8_t* table;
    uint32_t colour;
};

using SpanKernel = void (*)(uint32_t* p, float* d, int32_t n, const float* s, const float* dx, const SpanParams& k);

struct FillSpans {
    SpanKernel texture;         // 1 and 8: values z, u/z, v/z
    SpanKernel texture_table;   // 3: z, u/z, v/z; level in colour
    SpanKernel texture_shade;   // 5: z, u/z, v/z, shade
    SpanKernel texture_colour;  // 37: z, u/z, v/z, red, green, blue
    SpanKernel texture_add;     // 9: z, u/z, v/z, u2/z, v2/z
    SpanKernel flat;            // 2 and 34: z
    SpanKernel depth;           // 35: z
    SpanKernel colour;          // 36: z, red, green, blue
};

extern const FillSpans fill_spans_sse2;
// Built only for native x86 (VIRR_WIDE_SPANS), called only where the processor runs them.
extern const FillSpans fill_spans_avx2;
extern const FillSpans fill_spans_avx512;  // AVX-512 F and BW

// The kernels the fillers use: those of cpu_level_chosen() unless changed below.
extern FillSpans fill_spans;
// Makes the fillers use `level` from now on (tests and benches, never while a frame is
// drawn); false, and nothing changed, when this processor or build lacks it.
bool fill_use_level(CpuLevel level);
