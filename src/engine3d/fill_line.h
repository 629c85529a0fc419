// One-pixel lines between projected endpoints: the wire edges of face submission.
#pragma once
#include <cstdint>

#include "engine3d/scene.h"

// A face edge: camera-space endpoints until projected, then screen x, y and 1/z.
struct WireEdge {
    Face* face;
    FillVertex a, b;
    int32_t visible;
};

// A line in the face's colour: first point drawn, last point not; no depth test.
// Pixels outside the render target are skipped.
void line_draw(WireEdge* edge, uint32_t* pixels);
// The same walk, adding the colour per channel, saturated at 255.
void line_draw_additive(WireEdge* edge, uint32_t* pixels);
// Either walk from a to b (projected) in `colour`.
void line_draw_colour(const FillVertex& a, const FillVertex& b, uint32_t colour, bool additive, uint32_t* pixels);
// The face colour (a packed 0x00RRGGBB held as a float) as an integer; out-of-range values
// wrap like the integer they were made from, NaN gives 0.
uint32_t face_colour_bits(float colour);
