// The frame buffer driver record: the one runtime indirection through which the
// demo and the 3D engine reach the frame, the depth buffer and the screen.
#pragma once
#include <cstdint>

struct Material;
struct FillVertex;

// Filler signature shared by every shading mode (and the filler that draws nothing).
using TriangleFiller = void (*)(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t colour,
                                const uint8_t* colour_table, Material* material, uint32_t* pixels,
                                float* depth);

struct RasterDriver {
    const char* name;
    void (*init)(int32_t width, int32_t height);
    void (*load_material)(Material* material, const char* file_name);
    void (*present)(const uint32_t* pixels);
    TriangleFiller draw_triangle;
    void (*clear_frame)(uint32_t* pixels);
    void (*clear_depth)(float* depth);
    void (*shutdown)();
    void (*set_mode)(int32_t code);
    int32_t mode;
    uint32_t* frame_buffer;
    float* depth_buffer;
};

extern RasterDriver raster32_driver;  // defined by the shell (init, present, clears, shutdown)
extern RasterDriver* current_driver;  // defined by the shell; demo_run points it at raster32_driver

// Display-size globals written once by init.
extern int32_t screen_width, screen_height;
extern uint8_t screen_bpp;
extern int32_t requested_width, requested_height;
extern int32_t render_center_x, render_center_y;

// Pixel conversions from 0x00RRGGBB words into a surface's format, `count` pixels.
void convert_to_8bpp(uint8_t* dst, const uint32_t* src, int32_t count);   // 3-3-2 index
void convert_to_15bpp(uint8_t* dst, const uint32_t* src, int32_t count);  // 5-5-5 words
void convert_to_16bpp(uint8_t* dst, const uint32_t* src, int32_t count);  // 5-6-5 words
void convert_to_24bpp(uint8_t* dst, const uint32_t* src, int32_t count);  // bytes B, G, R
void convert_to_32bpp(uint8_t* dst, const uint32_t* src, int32_t count);  // unchanged
// The fixed 3-3-2 colour table of 8-bit displays: 256 entries of R, G, B 6-bit values.
void palette_332_build(uint8_t* destination);
