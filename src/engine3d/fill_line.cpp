#include "engine3d/fill_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine3d/fill_pixel.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"

namespace {

// Endpoints further out than this come only from damaged data (or a point projected
// from z = 0); such an edge is not drawn rather than walked for billions of steps.
constexpr float LINE_LIMIT = 1 << 20;

template <class Plot>
void line_walk(const FillVertex& a, const FillVertex& b, Plot plot) {
    if (!(std::fabs(a.x) < LINE_LIMIT && std::fabs(a.y) < LINE_LIMIT && std::fabs(b.x) < LINE_LIMIT &&
          std::fabs(b.y) < LINE_LIMIT))
        return;
    const int32_t x0 = int32_t(a.x), y0 = int32_t(a.y);
    const int32_t x1 = int32_t(b.x), y1 = int32_t(b.y);
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const int32_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const bool x_major = std::abs(dx) > std::abs(dy);
    int32_t n, minor, straight_x, straight_y;
    if (x_major) {
        n = std::abs(dx), minor = std::abs(dy), straight_x = sx, straight_y = 0;
    } else {
        n = std::abs(dy), minor = std::abs(dx), straight_x = 0, straight_y = sy;
    }
    const int32_t e0 = n / 2;
    // After i steps the error has had i * minor added and n taken away once per diagonal
    // step (minor <= n, so at most once a step): the walk's state at any step, exactly.
    auto diagonals = [=](int64_t i) { return int32_t((e0 + i * minor) / (n > 0 ? n : 1)); };
    auto row_at = [=](int64_t i) { return y0 + sy * (x_major ? diagonals(i) : int32_t(i)); };
    // The walk may touch render_width or render_height when an endpoint lies on the
    // right or bottom view edge. Only this thread's rows are written.
    const int32_t y_first = std::max(fill_rows.first, 0), y_end = std::min(fill_rows.end, render_height);
    // Rows change one way along the walk: a strip's rows are one run of steps, found by
    // halving instead of walked to from the line's start.
    auto first_step = [&](auto reached) {
        int64_t lo = 0, hi = n;
        while (lo < hi) {
            const int64_t mid = (lo + hi) / 2;
            if (reached(row_at(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return int32_t(lo);
    };
    int32_t i = 0, i_end = n;
    if (sy > 0) {
        i = first_step([=](int32_t y) { return y >= y_first; });
        i_end = first_step([=](int32_t y) { return y >= y_end; });
    } else {
        i = first_step([=](int32_t y) { return y < y_end; });
        i_end = first_step([=](int32_t y) { return y < y_first; });
    }
    const int32_t k = diagonals(i);
    int32_t x = x0 + sx * (x_major ? i : k), y = row_at(i);
    int32_t e = int32_t((e0 + int64_t(i) * minor) - int64_t(k) * n);
    for (; i < i_end; ++i) {
        if (x >= 0 && y >= y_first && x < render_width && y < y_end)
            plot(size_t(y) * size_t(render_width) + size_t(x));
        e += minor;
        if (e >= n) {
            x += sx, y += sy;
            e -= n;
        } else {
            x += straight_x, y += straight_y;
        }
    }
}

}  // namespace

uint32_t face_colour_bits(float colour) {
    if (!(colour >= 0)) return 0;
    if (colour >= 9.2e18f) return 0;
    return uint32_t(uint64_t(colour));
}

void line_draw_colour(const FillVertex& a, const FillVertex& b, uint32_t colour, bool additive, uint32_t* pixels) {
    if (additive)
        line_walk(a, b, [=](size_t i) { pixels[i] = pixel_add_saturate(pixels[i], colour); });
    else
        line_walk(a, b, [=](size_t i) { pixels[i] = colour; });
}

void line_draw(WireEdge* edge, uint32_t* pixels) {
    line_draw_colour(edge->a, edge->b, face_colour_bits(edge->face->colour), false, pixels);
}

void line_draw_additive(WireEdge* edge, uint32_t* pixels) {
    line_draw_colour(edge->a, edge->b, face_colour_bits(edge->face->colour), true, pixels);
}
