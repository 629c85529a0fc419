// Shading modes, texture loading and the triangle fillers behind RasterDriver.draw_triangle.
#pragma once
#include <cstdint>

struct Material;
struct FillVertex;

// Shading mode bits carried by Material.mode and RasterDriver.mode.
constexpr int32_t MODE_TEXTURE = 0x01;
constexpr int32_t MODE_FLAT = 0x02;
constexpr int32_t MODE_SHADE = 0x04;
constexpr int32_t MODE_TEXTURE2 = 0x08;
constexpr int32_t MODE_WIRE = 0x10;
constexpr int32_t MODE_VARIANT = 0x20;
constexpr int32_t MODE_TRANSPARENT = 0x40;
constexpr int32_t MODE_WIRE_ADD = 0x80;

// The codes that select a filler beyond the single bits MODE_TEXTURE (1), MODE_FLAT (2)
// and MODE_TEXTURE2 (8); each plus MODE_TRANSPARENT selects the filler that draws nothing.
constexpr int32_t MODE_TEXTURE_TABLE = MODE_TEXTURE | MODE_FLAT;                     // 3
constexpr int32_t MODE_TEXTURE_SHADE = MODE_TEXTURE | MODE_SHADE;                    // 5
constexpr int32_t MODE_TEXTURE_ADD = MODE_TEXTURE | MODE_TEXTURE2;                   // 9
constexpr int32_t MODE_VARIANT_FLAT = MODE_VARIANT | MODE_FLAT;                      // 34
constexpr int32_t MODE_DEPTH = MODE_VARIANT | MODE_FLAT | MODE_TEXTURE;              // 35
constexpr int32_t MODE_COLOUR = MODE_VARIANT | MODE_SHADE;                           // 36
constexpr int32_t MODE_TEXTURE_COLOUR = MODE_VARIANT | MODE_SHADE | MODE_TEXTURE;    // 37

constexpr int32_t TEXTURE_SIZE = 256;
constexpr int32_t TEXTURE_PIXELS = TEXTURE_SIZE * TEXTURE_SIZE;
// Every texture picture is staged here before it is fitted to 256 x 256.
constexpr int32_t TEXTURE_STAGING_PIXELS = 262144;

// The rows [first, end) that the fillers and line routines of this thread may write: all
// of them, or the strip of the target this thread draws while a scene is drawn in strips
// (render_submit.h). Rows outside the render target are never written either way.
struct FillRows {
    int32_t first, end;
};
extern thread_local FillRows fill_rows;

// RasterDriver operations.
void raster_set_mode(int32_t code);
void raster_load_material(Material* material, const char* file_name);

// Loads a picture and fits it into 256 x 256 pixels (copied when already that size,
// nearest-neighbour scaled otherwise).
void texture_load(const char* file_name, uint32_t* pixels);
// Lower-cases the last three characters (the extension) in place.
void file_extension_lower(char* file_name);

// The fillers, one per shading mode code; all share one signature (TriangleFiller).
#define VIRR_FILLER(name)                                                                   \
    void name(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour,                 \
              const uint8_t* colour_table, Material* material, uint32_t* pixels, float* depth)
VIRR_FILLER(fill_texture);          // MODE_TEXTURE: perspective-correct texture
VIRR_FILLER(fill_flat);             // MODE_FLAT and MODE_VARIANT_FLAT: flat colour
VIRR_FILLER(fill_texture_table);    // MODE_TEXTURE_TABLE: through the colour table, level from colour
VIRR_FILLER(fill_texture_shade);    // MODE_TEXTURE_SHADE: through the colour table, per-vertex shade
VIRR_FILLER(fill_texture2);         // MODE_TEXTURE2: second texture
VIRR_FILLER(fill_texture_add);      // MODE_TEXTURE_ADD: texture plus second texture, saturated
VIRR_FILLER(fill_depth);            // MODE_DEPTH: depth only
VIRR_FILLER(fill_colour);           // MODE_COLOUR: interpolated per-vertex colour, clamped to 0..255
VIRR_FILLER(fill_texture_colour);   // MODE_TEXTURE_COLOUR: through the colour table per channel
VIRR_FILLER(fill_nothing);          // transparent codes: draws nothing
#undef VIRR_FILLER
