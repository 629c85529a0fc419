// A small software canvas for drawing the demo's pictures in code: float colours, an
// alpha mask for pictures that are pasted with colour key 0, coverage masks (shapes and
// text) that are blurred, grown and painted, and value noise. Everything is plain
// arithmetic on floats in a fixed order, so the same build draws the same pixels.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    float r, g, b;
};

constexpr Rgb rgb_hex(uint32_t hex) {
    return {float((hex >> 16) & 255) / 255.0f, float((hex >> 8) & 255) / 255.0f, float(hex & 255) / 255.0f};
}
Rgb rgb_mix(Rgb a, Rgb b, float t);
Rgb rgb_scale(Rgb a, float s);
Rgb rgb_add(Rgb a, Rgb b);
// Colour along a list of stops at evenly spaced positions 0..1.
Rgb rgb_ramp(const std::vector<Rgb>& stops, float t);

// alpha 0 = transparent (written as colour key 0 in keyed pictures), 1 = opaque.
struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    std::vector<float> alpha;
    Rgb& at(int x, int y) { return px[size_t(y) * size_t(width) + size_t(x)]; }
};
Canvas canvas_make(int width, int height, Rgb fill = {0, 0, 0}, float alpha = 1.0f);
// Sets every pixel from f(x, y) (pixel centres at +0.5), keeping alpha.
void canvas_shade(Canvas& c, const std::function<Rgb(float x, float y)>& f);
// Source over: px = px·(1−a) + colour·a, alpha = max(alpha, a).
void canvas_over(Canvas& c, int x, int y, Rgb colour, float a);
void canvas_add(Canvas& c, int x, int y, Rgb colour);
// Pixels 0x00RRGGBB. keyed: alpha < 0.5 gives 0 and opaque pixels are kept away from 0.
std::vector<uint32_t> canvas_pixels(const Canvas& c, bool keyed);

// Coverage 0..1 per pixel.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> v;
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
        return v[size_t(y) * size_t(width) + size_t(x)];
    }
};
Mask mask_make(int width, int height);
// Three box passes each way: close to a Gaussian of that radius.
Mask mask_blur(const Mask& m, int radius);
// Grows the shape by r pixels (round brush).
Mask mask_grow(const Mask& m, int r);
// Pastes src at (x, y) into dst by max.
void mask_stamp(Mask& dst, const Mask& src, int x, int y);
// Paint the mask at (x, y): colour from f(x, y) in canvas coordinates, over, with opacity.
void canvas_paint(Canvas& c, const Mask& m, int x, int y, const std::function<Rgb(float, float)>& f,
                  float opacity = 1.0f);
// Additive light from the mask: px += colour·m·gain (alpha untouched unless set_alpha).
void canvas_glow(Canvas& c, const Mask& m, int x, int y, Rgb colour, float gain, bool set_alpha = false);

// Text through FreeType. The mask is the string's ink box plus `pad` pixels on each side.
struct TextMask {
    Mask mask;
    int baseline = 0;  // row of the baseline inside the mask
};
TextMask text_render(const std::string& font_file, int pixel_size, const std::string& text, int pad = 0,
                     float tracking = 0.0f);
// The font folder given on the command line; text_render takes file names inside it.
extern std::string font_dir;

// Smooth value noise in 0..1 and its fractal sum (octaves halve in size).
float noise2(float x, float y, uint32_t seed);
float fbm2(float x, float y, int octaves, uint32_t seed);
// Integer hash to 0..1.
float hash01(uint32_t a, uint32_t b, uint32_t seed);
float smoothstep(float e0, float e1, float x);
float clampf(float v, float lo, float hi);
// Coverage 0..1 of a receding floor grid seen from above the horizon: depth = rows below
// it, centre_x the vanishing column; z_scale sets how fast cells shrink, x_scale their
// width, x_width and z_width the line widths in pixels.
float floor_grid_line(float x, float depth, float centre_x, float z_scale, float x_scale, float x_width,
                      float z_width);

// 8-bit conversion: index 0 is black (the colour key); the other 255 entries come from a
// median cut over the non-key pixels and are never black.
struct Indexed {
    std::vector<uint8_t> indices;
    uint8_t palette[768];
};
Indexed quantize(const std::vector<uint32_t>& pixels);
// An 8-bit picture whose pixels are a level 0..255 into a fixed palette.
Indexed indexed_from_levels(const std::vector<uint8_t>& levels, const std::vector<Rgb>& ramp);
