// set_mode and load_material: the RasterDriver operations that serve material shading modes.
#include "engine3d/raster.h"
#include "engine3d/raster_driver.h"

namespace {

// The filler of an opaque code, or null for a code without one.
TriangleFiller opaque_filler(int32_t code) {
    switch (code) {
        case MODE_TEXTURE: return fill_texture;
        case MODE_FLAT: return fill_flat;
        case MODE_TEXTURE_TABLE: return fill_texture_table;
        case MODE_TEXTURE_SHADE: return fill_texture_shade;
        case MODE_TEXTURE2: return fill_texture2;
        case MODE_TEXTURE_ADD: return fill_texture_add;
        case MODE_VARIANT_FLAT: return fill_flat;
        case MODE_DEPTH: return fill_depth;
        case MODE_COLOUR: return fill_colour;
        case MODE_TEXTURE_COLOUR: return fill_texture_colour;
        default: return nullptr;
    }
}

}  // namespace

void raster_set_mode(int32_t code) {
    TriangleFiller filler = opaque_filler(code);
    // A transparent code draws nothing, but only when its opaque code has a filler.
    if (!filler && (code & MODE_TRANSPARENT) && opaque_filler(code & ~MODE_TRANSPARENT)) filler = fill_nothing;
    if (filler) current_driver->draw_triangle = filler;  // unknown codes keep the current filler
    current_driver->mode = code;
}
