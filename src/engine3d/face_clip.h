// Clipping of camera-space faces and edges against the view planes (render.h). A point p
// is inside plane k when n_k . p >= 0; the clipped parts keep n_k . p > 0.
#pragma once
#include <cstdint>

#include "engine3d/fill_line.h"
#include "engine3d/scene.h"

// A triangle clipped by five planes has at most 8 corners; the extra room absorbs
// rounding in nearly degenerate polygons.
constexpr int32_t CLIP_POLYGON_MAX = 16;

struct ClipPolygon {
    int32_t count;
    FillVertex vertices[CLIP_POLYGON_MAX];
    FillVertex scratch[CLIP_POLYGON_MAX];
    float distance[CLIP_POLYGON_MAX];
};

// Which FillVertex fields beyond x, y, z, u, v a mode needs at new clip vertices.
struct ClipAttributes {
    bool second_texture, shade, colour;
};
ClipAttributes clip_attributes_for(int32_t mode);

// Clips the polygon against each plane whose bit is set in `planes_crossed`, in plane
// order. A vertex exactly on a plane is dropped and an edge ending on it makes no new
// vertex. Returns false when fewer than 3 vertices are left before a plane is applied
// (the face vanished); a last plane may still leave fewer than 3.
bool polygon_clip(ClipPolygon* polygon, const float (*planes)[4], uint32_t planes_crossed,
                  ClipAttributes attributes);

// Clips a camera-space edge against all five planes; clears visible when it lies wholly
// outside one of them. Only x, y, z change.
void segment_clip(const float (*planes)[4], WireEdge* edge);
