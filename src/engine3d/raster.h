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

constexpr int32_t TEXTURE_SIZE = 256;
constexpr int32_t TEXTURE_PIXELS = TEXTURE_SIZE * TEXTURE_SIZE;
// Every texture picture is staged here before it is fitted to 256 x 256.
constexpr int32_t TEXTURE_STAGING_PIXELS = 262144;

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
VIRR_FILLER(fill_texture);          // 1: perspective-correct texture
VIRR_FILLER(fill_flat);             // 2 and 34: flat colour
VIRR_FILLER(fill_texture_table);    // 3: texture through the colour table, level from colour
VIRR_FILLER(fill_texture_shade);    // 5: texture through the colour table, per-vertex shade
VIRR_FILLER(fill_texture2);         // 8: second texture
VIRR_FILLER(fill_texture_add);      // 9: texture plus second texture, saturated
VIRR_FILLER(fill_depth);            // 35: depth only
VIRR_FILLER(fill_colour);           // 36: interpolated per-vertex colour
VIRR_FILLER(fill_texture_colour);   // 37: texture through the colour table per channel
VIRR_FILLER(fill_nothing);          // transparent codes: draws nothing
#undef VIRR_FILLER
