/*
 * Clips camera-space polygons and line segments against planes through the origin; plane_distance
 * reads only the first three of each plane's four floats. polygon_clip makes one
 * Sutherland-Hodgman pass per plane set in the crossed mask. Each pass copies the vertices into
 * scratch with their signed distances and then rebuilds the vertices in place. New vertices
 * interpolate only the attributes that clip_attributes_for says the mode uses. segment_clip moves
 * an edge's endpoints onto each plane in turn.
 */
#include "engine3d/face_clip.h"

#include "engine3d/raster.h"
#include "engine3d/render.h"

namespace {

float plane_distance(const float* plane, const FillVertex& p) {
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z;
}

FillVertex lerp(const FillVertex& a, const FillVertex& b, float t, ClipAttributes g) {
    // Fields the attributes leave out keep the value of the first endpoint.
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

// Keeps the part of the polygon with n . p > 0.
void clip_against(ClipPolygon& polygon, const float* plane, ClipAttributes g) {
    const int32_t n = polygon.count;
    for (int32_t i = 0; i < n; ++i) {
        polygon.scratch[i] = polygon.vertices[i];
        polygon.distance[i] = plane_distance(plane, polygon.scratch[i]);
    }
    int32_t out = 0;
    // Stops emitting once CLIP_POLYGON_MAX vertices are written; the remaining edges are dropped.
    for (int32_t i = 0; i < n && out < CLIP_POLYGON_MAX; ++i) {
        const int32_t j = i + 1 == n ? 0 : i + 1;
        const float da = polygon.distance[i], db = polygon.distance[j];
        if (da > 0) polygon.vertices[out++] = polygon.scratch[i];
        if (((da > 0 && db < 0) || (da < 0 && db > 0)) && out < CLIP_POLYGON_MAX)
            polygon.vertices[out++] = lerp(polygon.scratch[i], polygon.scratch[j], da / (da - db), g);
    }
    polygon.count = out;
}

}  // namespace

ClipAttributes clip_attributes_for(int32_t mode) {
    // Shade together with variant selects per-vertex colour instead of the shade level, so shade
    // and colour are never both set.
    const bool variant_shade = (mode & (MODE_SHADE | MODE_VARIANT)) == (MODE_SHADE | MODE_VARIANT);
    return {(mode & MODE_TEXTURE2) != 0, (mode & MODE_SHADE) != 0 && !variant_shade, variant_shade};
}

bool polygon_clip(ClipPolygon* polygon, const float (*planes)[4], uint32_t planes_crossed,
                  ClipAttributes attributes) {
    for (int32_t k = 0; k < PLANE_COUNT; ++k) {
        if (!(planes_crossed & (1u << k))) continue;
        // Checked before each crossed plane, so a face that has collapsed stops early.
        if (polygon->count < 3) return false;
        clip_against(*polygon, planes[k], attributes);
    }
    return true;
}

void segment_clip(const float (*planes)[4], WireEdge* edge) {
    edge->visible = 1;
    FillVertex &a = edge->a, &b = edge->b;
    for (int32_t k = 0; k < PLANE_COUNT; ++k) {
        const float da = plane_distance(planes[k], a), db = plane_distance(planes[k], b);
        // The edge is marked invisible, but the loop still goes on to the remaining planes.
        if (da < 0 && db < 0) {
            edge->visible = 0;
        } else if (da > 0 && db > 0) {
        } else {
            // In this branch at most one endpoint lies strictly outside, so only one of the two
            // moves per plane.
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
