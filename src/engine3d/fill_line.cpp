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
    int32_t x = int32_t(a.x), y = int32_t(a.y);
    const int32_t x1 = int32_t(b.x), y1 = int32_t(b.y);
    const int32_t dx = x1 - x, dy = y1 - y;
    const int32_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    int32_t n, minor, straight_x, straight_y;
    if (std::abs(dx) > std::abs(dy)) {
        n = std::abs(dx), minor = std::abs(dy), straight_x = sx, straight_y = 0;
    } else {
        n = std::abs(dy), minor = std::abs(dx), straight_x = 0, straight_y = sy;
    }
    // The walk may touch render_width or render_height when an endpoint lies on the
    // right or bottom view edge. Only this thread's rows are written.
    const int32_t y_first = std::max(fill_rows.first, 0), y_end = std::min(fill_rows.end, render_height);
    int32_t e = n / 2;
    for (int32_t i = 0; i < n; ++i) {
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
