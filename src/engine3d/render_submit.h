// Face submission: the last stage of the renderer. One collected face is clipped against
// the view planes its vertices cross (face_clip.h), the driver is switched to its shading
// mode, the polygon is projected (render_project.h) and its fan of triangles is handed to
// the current filler; wire edges are clipped, projected and drawn as lines (fill_line.h).
// Works on copies: a face's own FillVertex records are never changed.
//
// Submission is split in two so that a frame can be filled in strips of rows: face_submit does
// everything that is decided once per face (clipping, the mode switch, projection, the
// wire colour) and appends the triangles and lines, in drawing order, to a draw list;
// draw_list_run then draws the list into the rows of one strip. Every pixel sees the same
// triangles and lines in the same order for any cut into strips.
#pragma once
#include <cstdint>
#include <vector>

#include "engine3d/raster_driver.h"
#include "engine3d/scene.h"

// A triangle for `filler`, or (filler null) a line from a to b.
struct DrawItem {
    TriangleFiller filler;
    FillVertex a, b, c;
    uint32_t colour;
    const uint8_t* colour_table;
    Material* material;
    bool additive;  // lines: added per channel instead of written
};

struct DrawList {
    std::vector<DrawItem> items;  // keeps its room from frame to frame
    uint32_t* pixels;
    float* depth;
};

// Empties the list for a frame drawn into pixels, depth.
void draw_list_begin(DrawList* list, uint32_t* pixels, float* depth);
// Clips, projects and appends one face (switching the driver's mode as it goes).
void face_submit(Face* face, Scene* scene, DrawList* list);
// Draws every item of the list into rows [first, end) of the target.
void draw_list_run(const DrawList* list, int32_t first, int32_t end);
// Draws the list into its target of `rows` rows of `row_words` pixels, strip by strip with
// whatever the frame has recorded before it, and returns when it is drawn.
void draw_list_fill(const DrawList* list, int32_t rows, uint32_t row_words);

// Submits one face and draws it at once, into every row.
void face_draw(Face* face, Scene* scene, uint32_t* pixels);
