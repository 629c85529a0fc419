#include "engine3d/render.h"

int32_t render_width, render_height;
float projection_scale_x, projection_scale_y;
float last_fov;
uint32_t wire_colour;
