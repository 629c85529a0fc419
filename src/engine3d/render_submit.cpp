#include "engine3d/render_submit.h"

#include "engine3d/face_clip.h"
#include "engine3d/fill_line.h"
#include "engine3d/raster.h"
#include "engine3d/raster_driver.h"
#include "engine3d/render.h"
#include "engine3d/render_project.h"

namespace {

ClipPolygon polygon;
FillVertex unclipped[3];
WireEdge wire_edges[3];

// Fills the face: clip, switch mode, project, fan. False when clipping left nothing
// (then neither the fill nor the wire edges are drawn).
bool face_fill(Face* face, Scene* scene, uint32_t* pixels, int32_t mode) {
    uint32_t crossed = face->vertex[0]->outcode | face->vertex[1]->outcode | face->vertex[2]->outcode;
    // A vertex at z = 0 sits on the front plane without crossing it and would be
    // projected with 1/0: clip against the front plane, which drops it.
    for (int32_t i = 0; i < 3; ++i)
        if (!(polygon.vertices[i].z > 0)) crossed |= 1u << PLANE_FRONT;
    if (!polygon_clip(&polygon, scene->view_planes, crossed, clip_attributes_for(mode))) return false;

    const int32_t fill_mode = mode & ~MODE_WIRE_ADD;
    if (fill_mode != current_driver->mode) current_driver->set_mode(fill_mode);
    for (int32_t i = 0; i < polygon.count; ++i) vertex_project(polygon.vertices[i]);
    const uint32_t colour = face_colour_bits(face->colour);
    for (int32_t i = 1; i + 1 < polygon.count; ++i)
        current_driver->draw_triangle(&polygon.vertices[0], &polygon.vertices[i], &polygon.vertices[i + 1], colour,
                                      scene->colour_table, face->material, pixels, current_driver->depth_buffer);
    return true;
}

// The three edges of the unclipped face, in wire_colour: plain or added.
void face_wire(Face* face, Scene* scene, uint32_t* pixels, bool additive) {
    for (int32_t i = 0; i < 3; ++i) {
        WireEdge& edge = wire_edges[i];
        edge.face = face;
        edge.a = unclipped[i];
        edge.b = unclipped[i == 2 ? 0 : i + 1];
        segment_clip(scene->view_planes, &edge);
        if (!edge.visible) continue;
        vertex_project(edge.a);
        vertex_project(edge.b);
        face->colour = float(wire_colour);
        if (additive)
            line_draw_additive(&edge, pixels);
        else
            line_draw(&edge, pixels);
    }
}

}  // namespace

void face_draw(Face* face, Scene* scene, uint32_t* pixels) {
    const int32_t mode = face->material->mode;
    polygon.count = 3;
    for (int32_t i = 0; i < 3; ++i) unclipped[i] = polygon.vertices[i] = *face->vertex[i];
    // Exactly MODE_WIRE: edges only, no fill and no mode switch.
    if (mode == MODE_WIRE) return face_wire(face, scene, pixels, false);
    if (!face_fill(face, scene, pixels, mode)) return;
    if (mode & MODE_WIRE_ADD) face_wire(face, scene, pixels, true);
}
