#include "engine3d/render_submit.h"

#include "engine3d/face_clip.h"
#include "engine3d/fill_line.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/render_project.h"
#include "resources/frame_list.h"

namespace {

ClipPolygon polygon;
FillVertex unclipped[3];
DrawList single_face;  // face_draw's own list

// Fills the face: clip, switch mode, project, fan. False when clipping left nothing
// (then neither the fill nor the wire edges are drawn).
bool face_fill(Face* face, Scene* scene, DrawList* list, int32_t mode) {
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
        list->items.push_back({current_driver->draw_triangle, polygon.vertices[0], polygon.vertices[i],
                               polygon.vertices[i + 1], colour, scene->colour_table, face->material, false});
    return true;
}

// The three edges of the unclipped face, in wire_colour: plain or added.
void face_wire(Face* face, Scene* scene, DrawList* list, bool additive) {
    for (int32_t i = 0; i < 3; ++i) {
        WireEdge edge{face, unclipped[i], unclipped[i == 2 ? 0 : i + 1], 0};
        segment_clip(scene->view_planes, &edge);
        if (!edge.visible) continue;
        vertex_project(edge.a);
        vertex_project(edge.b);
        face->colour = float(wire_colour);
        list->items.push_back({nullptr, edge.a, edge.b, {}, face_colour_bits(face->colour), nullptr, nullptr, additive});
    }
}

}  // namespace

void draw_list_begin(DrawList* list, uint32_t* pixels, float* depth) {
    list->items.clear();
    list->pixels = pixels;
    list->depth = depth;
}

void face_submit(Face* face, Scene* scene, DrawList* list) {
    const int32_t mode = face->material->mode;
    polygon.count = 3;
    for (int32_t i = 0; i < 3; ++i) unclipped[i] = polygon.vertices[i] = *face->vertex[i];
    // Exactly MODE_WIRE: edges only, no fill and no mode switch.
    if (mode == MODE_WIRE) return face_wire(face, scene, list, false);
    if (!face_fill(face, scene, list, mode)) return;
    if (mode & MODE_WIRE_ADD) face_wire(face, scene, list, true);
}

void draw_list_run(const DrawList* list, int32_t first, int32_t end) {
    const FillRows all_rows = fill_rows;
    fill_rows = {first, end};
    for (const DrawItem& item : list->items) {
        if (item.filler) {
            // The fillers take writable vertices (they are never written).
            FillVertex a = item.a, b = item.b, c = item.c;
            item.filler(&a, &b, &c, item.colour, item.colour_table, item.material, list->pixels, list->depth);
        } else {
            line_draw_colour(item.a, item.b, item.colour, item.additive, list->pixels);
        }
    }
    fill_rows = all_rows;
}

namespace {

void draw_list_strip(void* context, int32_t first, int32_t end) {
    draw_list_run(static_cast<const DrawList*>(context), first, end);
}

}  // namespace

void draw_list_fill(const DrawList* list, int32_t rows, uint32_t row_words) {
    if (rows <= 0 || row_words == 0) return;
    FrameCommand c{};
    c.kind = FRAME_ROWS;
    c.first_row = 0;
    c.end_row = rows;
    c.row_words = c.last_row_words = row_words;
    c.work = draw_list_strip;
    c.context = const_cast<DrawList*>(list);
    // Each strip fills, tests and writes only its own rows of both buffers.
    const uintptr_t stride = uintptr_t(row_words) * 4;
    c.access[c.access_count++] = frame_access(uintptr_t(list->pixels), stride, 0, 0, rows, row_words * 4, true);
    if (list->depth)
        c.access[c.access_count++] = frame_access(uintptr_t(list->depth), stride, 0, 0, rows, row_words * 4, true);
    frame_submit(c);
    // The list is refilled by the next scene: it is drawn now, with what is recorded before it.
    frame_run();
}

void face_draw(Face* face, Scene* scene, uint32_t* pixels) {
    frame_run();  // drawn at once: after what is recorded
    draw_list_begin(&single_face, pixels, current_driver->depth_buffer);
    face_submit(face, scene, &single_face);
    draw_list_run(&single_face, 0, INT32_MAX);
}
