// The frame buffer driver record: the one runtime indirection through which the demo and the
// 3D engine reach the frame, the depth buffer and the screen. The engine declares what it
// draws through; the shell fills in a driver (raster32_driver) and points current_driver at it.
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

extern RasterDriver* current_driver;  // the driver every draw goes through; null until set

// The drawing target's size and centre, written by the driver's init.
extern int32_t screen_width, screen_height;
extern int32_t render_center_x, render_center_y;
