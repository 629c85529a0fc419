// Perspective projection of one camera-space vertex onto the render target.
#pragma once
#include "engine3d/raster_driver.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"

// z becomes 1/z; x and y become screen coordinates (rows grow downward, since
// projection_scale_y is negative).
inline void vertex_project(FillVertex& p) {
    p.z = 1.0f / p.z;
    p.x = p.x * p.z * projection_scale_x + float(render_center_x);
    p.y = p.y * p.z * projection_scale_y + float(render_center_y);
}
