// The engine's drawing target: which driver draws, and its size. Set from above by the shell.
#include "engine3d/raster_driver.h"

RasterDriver* current_driver = nullptr;
int32_t screen_width = 0, screen_height = 0;
int32_t render_center_x = 0, render_center_y = 0;
