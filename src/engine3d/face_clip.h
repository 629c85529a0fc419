// Face submission: clips one collected face against the view planes its vertices cross,
// switches the driver's shading mode, projects the polygon and hands it to the current
// filler as a fan; wire edges are clipped, projected and drawn as one-pixel lines.
// Works on copies: a face's own FillVertex records are never changed.
#pragma once
#include <cstdint>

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

struct WireEdge {
    Face* face;
    FillVertex a, b;
    int32_t visible;
};

void face_draw(Face* face, Scene* scene, uint32_t* pixels);
// Clips a camera-space edge against all five planes; clears visible when it lies wholly
// outside one of them. Only x, y, z change.
void segment_clip(const float (*planes)[4], WireEdge* edge);
// One-pixel line between the projected endpoints in the face's colour: first point
// drawn, last point not; no depth test. Pixels outside the render target are skipped.
void line_draw(WireEdge* edge, uint32_t* pixels);
// The same walk, adding the colour per channel, saturated at 255.
void line_draw_additive(WireEdge* edge, uint32_t* pixels);
// The face colour (a packed 0x00RRGGBB held as a float) as an integer; out-of-range values
// wrap like the integer they were made from, NaN gives 0.
uint32_t face_colour_bits(float colour);
