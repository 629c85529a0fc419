// set_mode and load_material: the RasterDriver operations that serve material shading modes.
#include "engine3d/raster.h"
#include "engine3d/raster_driver.h"

void raster_set_mode(int32_t code) {
    TriangleFiller filler = nullptr;
    switch (code) {
        case 1: filler = fill_texture; break;
        case 2: filler = fill_flat; break;
        case 3: filler = fill_texture_table; break;
        case 5: filler = fill_texture_shade; break;
        case 8: filler = fill_texture2; break;
        case 9: filler = fill_texture_add; break;
        case 34: filler = fill_flat; break;
        case 35: filler = fill_depth; break;
        case 36: filler = fill_colour; break;
        case 37: filler = fill_texture_colour; break;
        case 65: case 66: case 67: case 69: case 72:
        case 73: case 98: case 99: case 100: case 101: filler = fill_nothing; break;
        default: break;  // unknown codes keep the current filler
    }
    if (filler) current_driver->draw_triangle = filler;
    current_driver->mode = code;
}
