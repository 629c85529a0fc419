// The edge walker shared by every triangle filler. A filler is this walker plus a span
// kernel: the kernel says which values are interpolated (Z = 1/z always first) and what
// one span writes. Gradients are formed once per triangle, never per pixel.
//
// Fixed point: edge x and span texel coordinates are 16.16 in 32-bit integers.
// Fill rule: a pixel is drawn when its centre satisfies left <= x < right and its row
// T.y <= y < B.y (top-left rule; pixel centres at integer coordinates).
//
// The walker keeps every write inside render_width x render_height: rows and spans are
// clamped to the target. The renderer's view planes keep vertices inside the target up
// to rounding, so the clamps only act on rounding slivers and on damaged input.
//
// Only the rows of fill_rows (raster.h) are drawn. A band that starts below the top of a
// triangle still walks the edges down from the top, one step per row, so every row gets
// exactly the values it gets when the whole triangle is drawn in one piece.
#pragma once
#include <xmmintrin.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"

// Round to nearest, ties to even. Out of range and NaN give INT32_MIN (the x86 "integer
// indefinite"), never undefined behaviour.
inline int32_t fill_nearest(float f) { return _mm_cvtss_si32(_mm_set_ss(f)); }
// Round toward zero, same out-of-range rule.
inline int32_t fill_trunc(float f) { return _mm_cvttss_si32(_mm_set_ss(f)); }
// 16.16 steps wrap like the hardware they were designed for; never signed overflow.
inline int32_t fill_wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// First pixel whose centre is at or right of a 16.16 edge.
inline int64_t fill_ceil16(int32_t a) { return (int64_t(a) + 0xFFFF) >> 16; }

// Kernel interface (see fill.cpp):
//   static constexpr int N;                               number of values, Z first
//   void load(const FillVertex& v, float* out) const;     the N values at a vertex
//   void span(uint32_t* p, float* d, int32_t n, const float* start, const float* ddx) const;
//      n >= 1 pixels from p / d; start = values at the first pixel centre, ddx = per pixel.
template <class Kernel>
inline void fill_walk(FillVertex* a, FillVertex* b, FillVertex* c, const Kernel& kernel,
                      uint32_t* pixels, float* depth) {
    constexpr int N = Kernel::N;
    // Sort by y; equal y keeps the given order.
    if (b->y < a->y) std::swap(a, b);
    if (c->y < a->y) std::swap(a, c);
    if (c->y < b->y) std::swap(b, c);
    const FillVertex& T = *a;
    const FillVertex& M = *b;
    const FillVertex& B = *c;

    const float h = B.y - T.y;
    if (!(h > 0.0f)) return;  // zero height (and NaN) draws nothing
    // A triangle wholly above or below this thread's rows costs no more than this test.
    if (!(std::ceil(B.y) > float(fill_rows.first) && std::ceil(T.y) < float(fill_rows.end))) return;
    const float iTB = 1.0f / h;
    const float hTM = M.y - T.y;
    const float hMB = B.y - M.y;
    // Flat tops and bottoms use 1.0 so that their unused edge stays finite.
    const float iTM = hTM == 0.0f ? 1.0f : 1.0f / hTM;
    const float iMB = hMB == 0.0f ? 1.0f : 1.0f / hMB;

    // Width of the triangle at M's height; zero for a collinear triangle, which covers
    // no area and is not drawn (its gradients would be infinite).
    const float width_at_m = (B.x - T.x) * iTB - (M.x - T.x) * iTM;
    const float iW = 1.0f / width_at_m;
    if (!std::isfinite(iW)) return;

    const int32_t xT = fill_nearest(T.x * 65536.0f);
    const int32_t xM = fill_nearest(M.x * 65536.0f);
    const int32_t xB = fill_nearest(B.x * 65536.0f);
    const int32_t sTM = fill_nearest(float(int64_t(xM) - xT) * iTM);
    const int32_t sMB = fill_nearest(float(int64_t(xB) - xM) * iMB);
    const int32_t sTB = fill_nearest(float(int64_t(xB) - xT) * iTB);

    float vT[N], vM[N], vB[N];
    kernel.load(T, vT);
    kernel.load(M, vM);
    kernel.load(B, vB);
    float dTM[N], dTB[N], dMB[N], ddx[N];
    for (int k = 0; k < N; ++k) {
        dTM[k] = (vM[k] - vT[k]) * iTM;
        dTB[k] = (vB[k] - vT[k]) * iTB;
        dMB[k] = (vB[k] - vM[k]) * iMB;
        ddx[k] = iW * (dTB[k] - dTM[k]);
    }

    // Scanlines: rows ceil(T.y) .. ceil(B.y) - 1, clamped to the target.
    const float target_rows = float(render_height);
    const float y_top = std::fmax(std::ceil(T.y), 0.0f);
    const float y_end = std::fmin(std::ceil(B.y), target_rows);
    if (!(y_top < y_end)) return;
    const float y_mid = std::fmin(std::fmax(std::ceil(M.y), y_top), y_end);

    // Sub-pixel prestep onto the first row for the upper part (short edge T-M, long
    // edge T-B), and onto the first row of the lower part (short edge M-B).
    const float p = y_top - T.y;
    int32_t xs = fill_trunc(float(xT) + float(sTM) * p);
    int32_t xl = fill_trunc(float(xT) + float(sTB) * p);
    float vs[N], vl[N];
    for (int k = 0; k < N; ++k) {
        vs[k] = vT[k] + p * dTM[k];
        vl[k] = vT[k] + p * dTB[k];
    }
    const float q = y_mid - M.y;
    const int32_t xm = fill_trunc(float(xM) + float(sMB) * q);
    float vm[N];
    for (int k = 0; k < N; ++k) vm[k] = vM[k] + q * dMB[k];

    int32_t short_step = sTM;
    const float* short_d = dTM;
    const int32_t width = render_width;
    int32_t y = int32_t(y_top);
    const int32_t y_last = std::min(int32_t(y_end), fill_rows.end);
    const int32_t y_draw = fill_rows.first;
    const int32_t y_lower = int32_t(y_mid);
    bool lower = false;
    // At row y_lower the short edge turns at M.
    auto turn_if_due = [&] {
        if (!lower && y >= y_lower) {
            xs = xm;
            for (int k = 0; k < N; ++k) vs[k] = vm[k];
            short_step = sMB;
            short_d = dMB;
            lower = true;
        }
    };
    auto step_edges = [&] {
        for (int k = 0; k < N; ++k) {
            vs[k] += short_d[k];
            vl[k] += dTB[k];
        }
        xs = fill_wrap_add(xs, short_step);
        xl = fill_wrap_add(xl, sTB);
    };
    // Rows above this thread's: the edges step through them as when they are drawn.
    for (; y < y_last && y < y_draw; ++y) {
        turn_if_due();
        step_edges();
    }
    size_t row = size_t(y) * size_t(width);
    for (; y < y_last; ++y, row += size_t(width)) {
        turn_if_due();
        int32_t x_left = xl, x_right = xs;
        const float* v_left = vl;
        if (xs < xl) {
            x_left = xs;
            x_right = xl;
            v_left = vs;
        }
        int64_t x0 = fill_ceil16(x_left);
        int64_t x1 = fill_ceil16(x_right);
        if (x0 < 0) x0 = 0;
        if (x1 > width) x1 = width;
        if (x0 < x1) {
            // The span three rows down starts near this one: fetch its lines while this
            // span is drawn (up to a 256-pixel span's; the hardware prefetcher follows a
            // longer one). Rows are a whole target width apart, too far for the hardware
            // prefetcher, and triangles land anywhere in a target larger than the cache.
            if (y + 3 < y_last) {
                const size_t next = row + 3 * size_t(width) + size_t(x0);
                const int64_t lines = std::min<int64_t>((x1 - x0 + 15) >> 4, 16);
                for (int64_t k = 0; k < lines; ++k) {
                    _mm_prefetch(reinterpret_cast<const char*>(depth + next + 16 * k), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(pixels + next + 16 * k), _MM_HINT_T0);
                }
            }
            // Exact distance from the edge to the first pixel centre.
            const float px = float((x0 << 16) - x_left) * (1.0f / 65536.0f);
            float start[N];
            for (int k = 0; k < N; ++k) start[k] = v_left[k] + ddx[k] * px;
            kernel.span(pixels + row + x0, depth + row + x0, int32_t(x1 - x0), start, ddx);
        }
        step_edges();
    }
}
