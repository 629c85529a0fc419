// Temporary: filler and texture entry points until the fillers land.
#include "engine3d/raster.h"

// Defines a function with the filler signature and an empty body: calling it draws nothing.
#define STUB(name)                                                                          \
    void name(FillVertex*, FillVertex*, FillVertex*, uint32_t, const uint8_t*, Material*,   \
              uint32_t*, float*) {}
STUB(fill_texture)
STUB(fill_flat)
STUB(fill_texture_table)
STUB(fill_texture_shade)
STUB(fill_texture2)
STUB(fill_texture_add)
STUB(fill_depth)
STUB(fill_colour)
STUB(fill_texture_colour)
STUB(fill_nothing)
void raster_load_material(Material*, const char*) {}
// Leaves the pixel buffer as it was.
void texture_load(const char*, uint32_t*) {}
// Leaves the string unchanged.
void file_extension_lower(char*) {}
