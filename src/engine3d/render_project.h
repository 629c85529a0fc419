// Perspective projection of one camera-space vertex onto the render target.
#pragma once
#include <cmath>
#include <cstdint>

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

// Whole screen coordinates of a camera-space point for a sprite drawn there: x / z times
// the scale plus the centre, truncated toward zero. False for a point on or behind the
// camera plane (mirrored or infinite) and for one projected further than 1e8 pixels from
// the origin: far off any screen, and beyond what the conversion to int32 holds.
inline bool point_project(const FillVertex& p, int32_t* x, int32_t* y) {
    if (!(p.z > 0.0f)) return false;
    const float fx = p.x / p.z * projection_scale_x + float(render_center_x);
    const float fy = p.y / p.z * projection_scale_y + float(render_center_y);
    if (!(std::fabs(fx) < 1e8f && std::fabs(fy) < 1e8f)) return false;
    *x = int32_t(fx);
    *y = int32_t(fy);
    return true;
}
