// The triangle fillers: one span kernel per shading mode on the shared edge walker.
//
// Every filler draws into the pixels and depth it is given, addressed with render_width,
// and writes a pixel only where its 1/z is strictly greater than the stored one; the
// pixel and depth are then written together.
//
// Texture coordinates travel as u/z and v/z (times 65536) and are divided out exactly
// every 16 pixels; in between they step linearly in 16.16. Only bits 16..23 of a 16.16
// texel coordinate are used, so coordinates wrap modulo 256.
//
// The spans themselves are drawn by the kernels of one instruction-set level
// (fill_span.h), all giving the same bits.
#include <algorithm>

#include "engine3d/fill_edge.h"
#include "engine3d/fill_span.h"
#include "engine3d/raster.h"

thread_local FillRows fill_rows = {0, INT32_MAX};

namespace {

// Values of a perspective-correct coordinate pair: (u/z, v/z) in 16.16.
inline void load_uv(float u, float v, float z, float* out) {
    out[0] = u * z * 65536.0f;
    out[1] = v * z * 65536.0f;
}

FillSpans spans_for(CpuLevel level) {
#ifdef VIRR_WIDE_SPANS
    if (level == CPU_AVX512) return fill_spans_avx512;
    if (level == CPU_AVX2) return fill_spans_avx2;
#endif
    return fill_spans_sse2;
}

// The values of each mode at a vertex (Z = 1/z first; texel coordinates as u/z and v/z
// times 65536, levels times 65536).
void load_z(const FillVertex& v, float* out) { out[0] = v.z; }
void load_texture(const FillVertex& v, float* out) {
    out[0] = v.z;
    load_uv(v.u, v.v, v.z, out + 1);
}
void load_texture2(const FillVertex& v, float* out) {
    out[0] = v.z;
    load_uv(v.map2_u, v.map2_v, v.z, out + 1);
}
void load_texture_shade(const FillVertex& v, float* out) {
    load_texture(v, out);
    out[3] = v.shade * 65536.0f;
}
void load_texture_colour(const FillVertex& v, float* out) {
    load_texture(v, out);
    out[3] = v.red * 65536.0f;
    out[4] = v.green * 65536.0f;
    out[5] = v.blue * 65536.0f;
}
void load_texture_add(const FillVertex& v, float* out) {
    load_texture(v, out);
    load_uv(v.map2_u, v.map2_v, v.z, out + 3);
}
void load_colour(const FillVertex& v, float* out) {
    out[0] = v.z;
    out[1] = v.red * 65536.0f;
    out[2] = v.green * 65536.0f;
    out[3] = v.blue * 65536.0f;
}

// A filler's kernel for the walker: the values it interpolates, loaded at a vertex, and
// the span kernel of the chosen level that draws them.
template <int Values, void (*Load)(const FillVertex&, float*)>
struct Kernel {
    static constexpr int N = Values;
    SpanKernel draw;
    SpanParams params;
    void load(const FillVertex& v, float* out) const { Load(v, out); }
    void span(uint32_t* p, float* d, int32_t n, const float* s, const float* dx) const { draw(p, d, n, s, dx, params); }
};

}  // namespace

// Chosen once at start; only tests and benches change it afterwards.
FillSpans fill_spans = spans_for(cpu_level_chosen());

bool fill_use_level(CpuLevel level) {
    if (!cpu_level_supported(level)) return false;
#ifndef VIRR_WIDE_SPANS
    if (level != CPU_SSE2) return false;
#endif
    fill_spans = spans_for(level);
    return true;
}

// A filler that lacks its texture draws nothing; one that lacks its colour table or
// second texture (nothing in this program provides them) draws the plain texture.

void fill_texture(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t, const uint8_t*, Material* material,
                  uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    const SpanParams k{material->texture, nullptr, nullptr, 0};
    fill_walk(a, b, c, Kernel<3, load_texture>{fill_spans.texture, k}, pixels, depth);
}

void fill_flat(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour, const uint8_t*, Material*,
               uint32_t* pixels, float* depth) {
    fill_walk(a, b, c, Kernel<1, load_z>{fill_spans.flat, {nullptr, nullptr, nullptr, colour}}, pixels, depth);
}

void fill_texture_table(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour,
                        const uint8_t* colour_table, Material* material, uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    if (!colour_table) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    const SpanParams k{material->texture, nullptr, colour_table, std::min(colour, 255u)};
    fill_walk(a, b, c, Kernel<3, load_texture>{fill_spans.texture_table, k}, pixels, depth);
}

void fill_texture_shade(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour,
                        const uint8_t* colour_table, Material* material, uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    if (!colour_table) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    const SpanParams k{material->texture, nullptr, colour_table, 0};
    fill_walk(a, b, c, Kernel<4, load_texture_shade>{fill_spans.texture_shade, k}, pixels, depth);
}

void fill_texture2(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour, const uint8_t* colour_table,
                   Material* material, uint32_t* pixels, float* depth) {
    if (!material) return;
    if (!material->texture2) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    const SpanParams k{material->texture2, nullptr, nullptr, 0};
    fill_walk(a, b, c, Kernel<3, load_texture2>{fill_spans.texture, k}, pixels, depth);
}

void fill_texture_add(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour, const uint8_t* colour_table,
                      Material* material, uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    if (!material->texture2) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    const SpanParams k{material->texture, material->texture2, nullptr, 0};
    fill_walk(a, b, c, Kernel<5, load_texture_add>{fill_spans.texture_add, k}, pixels, depth);
}

void fill_depth(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t, const uint8_t*, Material*, uint32_t* pixels,
                float* depth) {
    fill_walk(a, b, c, Kernel<1, load_z>{fill_spans.depth, {}}, pixels, depth);
}

void fill_colour(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t, const uint8_t*, Material*,
                 uint32_t* pixels, float* depth) {
    fill_walk(a, b, c, Kernel<4, load_colour>{fill_spans.colour, {}}, pixels, depth);
}

void fill_texture_colour(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour,
                         const uint8_t* colour_table, Material* material, uint32_t* pixels, float* depth) {
    if (!material || !material->texture) return;
    if (!colour_table) return fill_texture(a, b, c, colour, colour_table, material, pixels, depth);
    const SpanParams k{material->texture, nullptr, colour_table, 0};
    fill_walk(a, b, c, Kernel<6, load_texture_colour>{fill_spans.texture_colour, k}, pixels, depth);
}

void fill_nothing(FillVertex*, FillVertex*, FillVertex*, uint32_t, const uint8_t*, Material*, uint32_t*, float*) {}
