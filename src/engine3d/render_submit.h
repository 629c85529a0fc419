// Face submission: the last stage of the renderer. One collected face is clipped against
// the view planes its vertices cross (face_clip.h), the driver is switched to its shading
// mode, the polygon is projected (render_project.h) and handed to the current filler as a
// fan; wire edges are clipped, projected and drawn as lines (fill_line.h).
// Works on copies: a face's own FillVertex records are never changed.
#pragma once
#include <cstdint>

#include "engine3d/scene.h"

void face_draw(Face* face, Scene* scene, uint32_t* pixels);
