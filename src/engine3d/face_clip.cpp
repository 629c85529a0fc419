#include "engine3d/face_clip.h"

#include <cmath>
#include <cstdlib>

#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/raster_driver.h"

namespace {

ClipPolygon polygon;
FillVertex unclipped[3];
WireEdge wire_edges[3];

float plane_distance(const float* plane, const FillVertex& p) {
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z;
}

// Which FillVertex fields a mode needs at new clip vertices.
struct AttributeGroups {
    bool second_texture, shade, colour;
};

AttributeGroups groups_for(int32_t mode) {
    const bool variant_shade = (mode & (MODE_SHADE | MODE_VARIANT)) == (MODE_SHADE | MODE_VARIANT);
    return {(mode & MODE_TEXTURE2) != 0, (mode & MODE_SHADE) != 0 && !variant_shade, variant_shade};
}

FillVertex lerp(const FillVertex& a, const FillVertex& b, float t, AttributeGroups g) {
    FillVertex r = a;
    r.x = a.x + (b.x - a.x) * t;
    r.y = a.y + (b.y - a.y) * t;
    r.z = a.z + (b.z - a.z) * t;
    r.u = a.u + (b.u - a.u) * t;
    r.v = a.v + (b.v - a.v) * t;
    if (g.second_texture) {
        r.map2_u = a.map2_u + (b.map2_u - a.map2_u) * t;
        r.map2_v = a.map2_v + (b.map2_v - a.map2_v) * t;
    }
    if (g.shade) r.shade = a.shade + (b.shade - a.shade) * t;
    if (g.colour) {
        r.red = a.red + (b.red - a.red) * t;
        r.green = a.green + (b.green - a.green) * t;
        r.blue = a.blue + (b.blue - a.blue) * t;
    }
    return r;
}

// Keeps the part of the polygon with n . p > 0. A vertex exactly on the plane is not
// kept and an edge ending on it makes no new vertex.
void polygon_clip(const float* plane, AttributeGroups g) {
    const int32_t n = polygon.count;
    for (int32_t i = 0; i < n; ++i) {
        polygon.scratch[i] = polygon.vertices[i];
        polygon.distance[i] = plane_distance(plane, polygon.scratch[i]);
    }
    int32_t out = 0;
    for (int32_t i = 0; i < n && out < CLIP_POLYGON_MAX; ++i) {
        const int32_t j = i + 1 == n ? 0 : i + 1;
        const float da = polygon.distance[i], db = polygon.distance[j];
        if (da > 0) polygon.vertices[out++] = polygon.scratch[i];
        if (((da > 0 && db < 0) || (da < 0 && db > 0)) && out < CLIP_POLYGON_MAX)
            polygon.vertices[out++] = lerp(polygon.scratch[i], polygon.scratch[j], da / (da - db), g);
    }
    polygon.count = out;
}

void project(FillVertex& p) {
    p.z = 1.0f / p.z;
    p.x = p.x * p.z * projection_scale_x + float(render_center_x);
    p.y = p.y * p.z * projection_scale_y + float(render_center_y);
}

// Endpoints further out than this come only from damaged data (or a point projected
// from z = 0); such an edge is not drawn rather than walked for billions of steps.
constexpr float LINE_LIMIT = 1 << 20;

template <class Plot>
void line_walk(const WireEdge* edge, Plot plot) {
    const FillVertex &a = edge->a, &b = edge->b;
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
    int32_t e = n / 2;
    for (int32_t i = 0; i < n; ++i) {
        // The walk may touch render_width or render_height when an endpoint lies on the
        // right or bottom view edge.
        if (x >= 0 && y >= 0 && x < render_width && y < render_height)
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

void segment_clip(const float (*planes)[4], WireEdge* edge) {
    edge->visible = 1;
    FillVertex &a = edge->a, &b = edge->b;
    for (int32_t k = 0; k < PLANE_COUNT; ++k) {
        const float da = plane_distance(planes[k], a), db = plane_distance(planes[k], b);
        if (da < 0 && db < 0) {
            edge->visible = 0;
        } else if (da > 0 && db > 0) {
        } else {
            if (da < 0) {
                const float t = da / (da - db);
                a.x = a.x + (b.x - a.x) * t;
                a.y = a.y + (b.y - a.y) * t;
                a.z = a.z + (b.z - a.z) * t;
            }
            if (db < 0) {
                const float t = db / (db - da);
                b.x = b.x + (a.x - b.x) * t;
                b.y = b.y + (a.y - b.y) * t;
                b.z = b.z + (a.z - b.z) * t;
            }
        }
    }
}

void line_draw(WireEdge* edge, uint32_t* pixels) {
    const uint32_t colour = face_colour_bits(edge->face->colour);
    line_walk(edge, [=](size_t i) { pixels[i] = colour; });
}

void line_draw_additive(WireEdge* edge, uint32_t* pixels) {
    const uint32_t colour = face_colour_bits(edge->face->colour);
    line_walk(edge, [=](size_t i) {
        const uint32_t old = pixels[i];
        uint32_t sum = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = ((old >> shift) & 0xFF) + ((colour >> shift) & 0xFF);
            sum |= (c > 255 ? 255 : c) << shift;
        }
        pixels[i] = sum;
    });
}

void face_draw(Face* face, Scene* scene, uint32_t* pixels) {
    const int32_t mode = face->material->mode;
    const AttributeGroups groups = groups_for(mode);
    uint32_t crossed = face->vertex[0]->outcode | face->vertex[1]->outcode | face->vertex[2]->outcode;
    polygon.count = 3;
    for (int32_t i = 0; i < 3; ++i) unclipped[i] = polygon.vertices[i] = *face->vertex[i];

    if (mode != MODE_WIRE) {
        // A vertex at z = 0 sits on the front plane without crossing it and would be
        // projected with 1/0: clip against the front plane, which drops it.
        for (int32_t i = 0; i < 3; ++i)
            if (!(polygon.vertices[i].z > 0)) crossed |= 1u << PLANE_FRONT;
        for (int32_t k = 0; k < PLANE_COUNT; ++k) {
            if (!(crossed & (1u << k))) continue;
            if (polygon.count < 3) return;
            polygon_clip(scene->view_planes[k], groups);
        }
        const int32_t fill_mode = mode & ~MODE_WIRE_ADD;
        if (fill_mode != current_driver->mode) current_driver->set_mode(fill_mode);
        for (int32_t i = 0; i < polygon.count; ++i) project(polygon.vertices[i]);
        const uint32_t colour = face_colour_bits(face->colour);
        for (int32_t i = 1; i + 1 < polygon.count; ++i)
            current_driver->draw_triangle(&polygon.vertices[0], &polygon.vertices[i], &polygon.vertices[i + 1],
                                          colour, scene->colour_table, face->material, pixels,
                                          current_driver->depth_buffer);
        if (!(mode & MODE_WIRE_ADD)) return;
    }

    for (int32_t i = 0; i < 3; ++i) {
        WireEdge& edge = wire_edges[i];
        edge.face = face;
        edge.a = unclipped[i];
        edge.b = unclipped[i == 2 ? 0 : i + 1];
        segment_clip(scene->view_planes, &edge);
        if (!edge.visible) continue;
        project(edge.a);
        project(edge.b);
        face->colour = float(wire_colour);
        if (mode == MODE_WIRE)
            line_draw(&edge, pixels);
        else
            line_draw_additive(&edge, pixels);
    }
}
