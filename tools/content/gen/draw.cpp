/*
 * Builds pictures in floating point: canvases of RGB with per-pixel alpha, and single-channel
 * masks that can be blurred, grown and stamped. Text from FreeType, or any mask, is shaped first
 * and then laid onto a canvas at an offset, either blended by canvas_paint or added as light by
 * canvas_glow. Value noise and fBm come from an integer hash, so the same seed always gives the
 * same texture. canvas_pixels packs a canvas into 0xRRGGBB words, and a keyed canvas keeps 0 as
 * its transparency key. quantize keeps that key as palette index 0 when it reduces the words to 8
 * bits.
 */
#include "content/gen/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H

// text_render prefixes every font file with this folder, so set it before the first call.
std::string font_dir = "/usr/share/fonts/truetype/dejavu";

Rgb rgb_mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb rgb_scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb rgb_add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

// The stops are spaced evenly. With three stops, t=0.75 becomes 1.5, so i is 1 and the result is
// halfway from stop 1 to stop 2. At t=1 the clamp on i gives i=1 with a fraction of 1, which is
// exactly the last stop.
Rgb rgb_ramp(const std::vector<Rgb>& stops, float t) {
    if (stops.size() == 1) return stops[0];
    t = clampf(t, 0.0f, 1.0f) * float(stops.size() - 1);
    size_t i = std::min(size_t(t), stops.size() - 2);
    return rgb_mix(stops[i], stops[i + 1], t - float(i));
}

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// With e0 greater than e1 the result falls from 1 to 0 as x grows, which is how floor_grid_line
// uses it.
float smoothstep(float e0, float e1, float x) {
    float t = clampf((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Intensity of a perspective floor grid at screen column x and a row depth. Depth maps to world z
// = z_scale/(depth+1), and the screen offset maps to world x. gx and gz are the distances to the
// nearest multiple of 20, converted back to screen units; the (depth+1)^2/z_scale factor undoes
// the slope of z. For example, wx=20 gives gx 0, which is on a line, and wx=10 gives the largest
// gap.
float floor_grid_line(float x, float depth, float centre_x, float z_scale, float x_scale, float x_width,
                      float z_width) {
    float z = z_scale / (depth + 1.0f);
    float wx = (x - centre_x) * z / x_scale;
    float gx = std::fabs(std::fmod(std::fabs(wx) + 10.0f, 20.0f) - 10.0f) * x_scale / z;
    float gz = std::fabs(std::fmod(z + 10.0f, 20.0f) - 10.0f) * (depth + 1.0f) * (depth + 1.0f) / z_scale;
    return std::max(smoothstep(x_width, 0.4f, gx), smoothstep(z_width, 0.3f, gz));
}

Canvas canvas_make(int width, int height, Rgb fill, float alpha) {
    Canvas c;
    c.width = width;
    c.height = height;
    c.px.assign(size_t(width) * size_t(height), fill);
    c.alpha.assign(size_t(width) * size_t(height), alpha);
    return c;
}

// The shader is sampled at pixel centres.
void canvas_shade(Canvas& c, const std::function<Rgb(float, float)>& f) {
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) c.at(x, y) = f(float(x) + 0.5f, float(y) + 0.5f);
}

// Off-canvas points and non-positive coverage are ignored. Coverage is clamped to 1, and alpha
// keeps the larger value instead of accumulating.
void canvas_over(Canvas& c, int x, int y, Rgb colour, float a) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height || a <= 0.0f) return;
    size_t i = size_t(y) * size_t(c.width) + size_t(x);
    a = std::min(a, 1.0f);
    c.px[i] = rgb_mix(c.px[i], colour, a);
    c.alpha[i] = std::max(c.alpha[i], a);
}

// The sum is not clamped here, so channels may pass 1; canvas_pixels clamps them on output.
void canvas_add(Canvas& c, int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return;
    size_t i = size_t(y) * size_t(c.width) + size_t(x);
    c.px[i] = rgb_add(c.px[i], colour);
}

// Clamps to [0,1] and rounds, so 0.5 gives 128.
static uint32_t channel(float v) {
    long q = std::lround(clampf(v, 0.0f, 1.0f) * 255.0f);
    return uint32_t(q);
}

std::vector<uint32_t> canvas_pixels(const Canvas& c, bool keyed) {
    std::vector<uint32_t> out(c.px.size());
    for (size_t i = 0; i < c.px.size(); i++) {
        uint32_t p = (channel(c.px[i].r) << 16) | (channel(c.px[i].g) << 8) | channel(c.px[i].b);
        // Coverage under one half becomes the key 0.
        if (keyed) {
            if (c.alpha[i] < 0.5f) p = 0;
            else if (p == 0) p = 0x010101;  // opaque black must not read as the key
        }
        out[i] = p;
    }
    return out;
}

Mask mask_make(int width, int height) {
    Mask m;
    m.width = width;
    m.height = height;
    m.v.assign(size_t(width) * size_t(height), 0.0f);
    return m;
}

// One running-sum box pass along rows (stride 1) or columns (stride width).
static void box_pass(std::vector<float>& v, int count, int length, int step, int lane_step, int r) {
    std::vector<float> line(static_cast<size_t>(length));
    float norm = 1.0f / float(2 * r + 1);
    for (int lane = 0; lane < count; lane++) {
        float* base = v.data() + size_t(lane) * size_t(lane_step);
        for (int i = 0; i < length; i++) line[size_t(i)] = base[size_t(i) * size_t(step)];
        double sum = 0.0;
        for (int i = -r; i <= r; i++)
            if (i >= 0 && i < length) sum += line[size_t(i)];
        for (int i = 0; i < length; i++) {
            base[size_t(i) * size_t(step)] = float(sum) * norm;
            int out = i - r, in = i + r + 1;
            if (out >= 0) sum -= line[size_t(out)];
            if (in < length) sum += line[size_t(in)];
        }
    }
}

// Three box passes each way approximate a Gaussian. r is half the radius and at least 1, so radii
// 0 to 3 all use a width of 3.
Mask mask_blur(const Mask& m, int radius) {
    Mask out = m;
    int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; pass++) {
        box_pass(out.v, m.height, m.width, 1, m.width, r);
        box_pass(out.v, m.width, m.height, m.width, 1, r);
    }
    return out;
}

// Dilates with a disc that has a soft rim: full weight out to r-0.5, falling linearly to 0 at
// r+0.5. Rows stop early once a full value is found. The cost grows with width times height times
// r squared.
Mask mask_grow(const Mask& m, int r) {
    Mask out = mask_make(m.width, m.height);
    for (int y = 0; y < m.height; y++)
        for (int x = 0; x < m.width; x++) {
            float best = 0.0f;
            for (int dy = -r; dy <= r && best < 1.0f; dy++)
                for (int dx = -r; dx <= r; dx++) {
                    float d = std::sqrt(float(dx * dx + dy * dy));
                    if (d > float(r) + 0.5f) continue;
                    float w = clampf(float(r) + 0.5f - d, 0.0f, 1.0f);
                    best = std::max(best, m.get(x + dx, y + dy) * w);
                }
            out.v[size_t(y) * size_t(m.width) + size_t(x)] = best;
        }
    return out;
}

// Combines by maximum and clips to the destination, so overlapping stamps never add up.
void mask_stamp(Mask& dst, const Mask& src, int x, int y) {
    for (int j = 0; j < src.height; j++)
        for (int i = 0; i < src.width; i++) {
            int tx = x + i, ty = y + j;
            if (tx < 0 || ty < 0 || tx >= dst.width || ty >= dst.height) continue;
            float& d = dst.v[size_t(ty) * size_t(dst.width) + size_t(tx)];
            d = std::max(d, src.get(i, j));
        }
}

// The shader is sampled at canvas coordinates, not mask coordinates, so a pattern stays fixed to
// the canvas wherever the mask is placed.
void canvas_paint(Canvas& c, const Mask& m, int x, int y, const std::function<Rgb(float, float)>& f,
                  float opacity) {
    for (int j = 0; j < m.height; j++)
        for (int i = 0; i < m.width; i++) {
            float a = m.v[size_t(j) * size_t(m.width) + size_t(i)] * opacity;
            if (a <= 0.0f) continue;
            int tx = x + i, ty = y + j;
            canvas_over(c, tx, ty, f(float(tx) + 0.5f, float(ty) + 0.5f), a);
        }
}

// The added light is not clamped, and gain may exceed 1; alpha is capped at 1 and changes only
// when set_alpha is given.
void canvas_glow(Canvas& c, const Mask& m, int x, int y, Rgb colour, float gain, bool set_alpha) {
    for (int j = 0; j < m.height; j++)
        for (int i = 0; i < m.width; i++) {
            float a = m.v[size_t(j) * size_t(m.width) + size_t(i)] * gain;
            if (a <= 0.0f) continue;
            int tx = x + i, ty = y + j;
            if (tx < 0 || ty < 0 || tx >= c.width || ty >= c.height) continue;
            size_t k = size_t(ty) * size_t(c.width) + size_t(tx);
            c.px[k] = rgb_add(c.px[k], rgb_scale(colour, a));
            if (set_alpha) c.alpha[k] = std::max(c.alpha[k], std::min(1.0f, a));
        }
}

// The FreeType library starts once and is kept for later calls. A face is opened on each call and
// closed on both returns.
TextMask text_render(const std::string& font_file, int pixel_size, const std::string& text, int pad,
                     float tracking) {
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library)) {
        std::fprintf(stderr, "virr_content: FreeType does not start\n");
        std::exit(1);
    }
    std::string path = font_dir + "/" + font_file;
    FT_Face face;
    if (FT_New_Face(library, path.c_str(), 0, &face)) {
        std::fprintf(stderr, "virr_content: cannot open font %s\n", path.c_str());
        std::exit(1);
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size));

    // First pass: pen positions and the ink box; second: draw the glyphs.
    struct Placed {
        FT_UInt glyph;
        float pen_x;
    };
    std::vector<Placed> glyphs;
    float pen = 0.0f;
    FT_UInt previous = 0;
    int ink_left = 1 << 30, ink_right = -(1 << 30), ink_top = -(1 << 30), ink_bottom = 1 << 30;
    // Each byte is looked up as its own character code, so multi-byte characters are not combined.
    for (unsigned char ch : text) {
        FT_UInt g = FT_Get_Char_Index(face, ch);
        // Kerning and advances are in 26.6 fixed point, hence the division by 64.
        if (previous && g && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, g, FT_KERNING_DEFAULT, &k);
            pen += float(k.x) / 64.0f;
        }
        FT_Load_Glyph(face, g, FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        FT_GlyphSlot s = face->glyph;
        // The ink box is kept with y pointing up: top is the highest bitmap_top, bottom the lowest
        // bitmap_top minus rows.
        int px = int(std::floor(pen)) + s->bitmap_left;
        if (s->bitmap.width > 0) {
            ink_left = std::min(ink_left, px);
            ink_right = std::max(ink_right, px + int(s->bitmap.width));
            ink_top = std::max(ink_top, s->bitmap_top);
            ink_bottom = std::min(ink_bottom, s->bitmap_top - int(s->bitmap.rows));
        }
        glyphs.push_back({g, pen});
        pen += float(s->advance.x) / 64.0f + tracking;
        previous = g;
    }
    TextMask out;
    // Text with no ink, such as an empty string or only spaces, gives a blank square of side
    // 2*pad+1.
    if (ink_right <= ink_left) {
        out.mask = mask_make(2 * pad + 1, 2 * pad + 1);
        FT_Done_Face(face);
        return out;
    }
    // The baseline is the mask row of y=0. With ink_top 20 and pad 4 it is row 24, and a glyph
    // whose top is 20 starts at row 4.
    out.mask = mask_make(ink_right - ink_left + 2 * pad, ink_top - ink_bottom + 2 * pad);
    out.baseline = ink_top + pad;
    // The glyph slot holds only the last glyph loaded, so each glyph is loaded and rendered again.
    for (const Placed& p : glyphs) {
        FT_Load_Glyph(face, p.glyph, FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        FT_GlyphSlot s = face->glyph;
        int ox = int(std::floor(p.pen_x)) + s->bitmap_left - ink_left + pad;
        int oy = out.baseline - s->bitmap_top;
        for (unsigned r = 0; r < s->bitmap.rows; r++)
            for (unsigned col = 0; col < s->bitmap.width; col++) {
                int tx = ox + int(col), ty = oy + int(r);
                if (tx < 0 || ty < 0 || tx >= out.mask.width || ty >= out.mask.height) continue;
                // Rows are pitch bytes apart. Coverage becomes 0..1, and overlapping glyphs keep
                // the maximum.
                float v = float(s->bitmap.buffer[r * unsigned(s->bitmap.pitch) + col]) / 255.0f;
                float& d = out.mask.v[size_t(ty) * size_t(out.mask.width) + size_t(tx)];
                d = std::max(d, v);
            }
    }
    FT_Done_Face(face);
    return out;
}

// Mixes the coordinates and seed by multiplying and xor-shifting, then keeps the top 24 bits. A
// float holds 24 bits exactly, so the result lies in [0,1).
float hash01(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return float(h >> 8) / 16777216.0f;
}

// Value noise: hashes the four lattice corners around the point and blends them bilinearly with
// smoothstep-eased fractions. Negative cells wrap to large unsigned values, which still hash
// consistently.
float noise2(float x, float y, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    float a = hash01(uint32_t(ix), uint32_t(iy), seed), b = hash01(uint32_t(ix + 1), uint32_t(iy), seed);
    float c = hash01(uint32_t(ix), uint32_t(iy + 1), seed), d = hash01(uint32_t(ix + 1), uint32_t(iy + 1), seed);
    return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

// Each octave uses its own seed (offset 101 per octave), 2.03 times the frequency and half the
// amplitude. Dividing by the summed amplitudes keeps the result in [0,1).
float fbm2(float x, float y, int octaves, uint32_t seed) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int o = 0; o < octaves; o++) {
        sum += noise2(x, y, seed + uint32_t(o) * 101u) * amp;
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

namespace {

struct ColourCount {
    uint32_t rgb;
    uint32_t count;
};

// Channel c of 0xRRGGBB: 0 is red, 1 green, 2 blue.
int comp(uint32_t rgb, int c) { return int((rgb >> (16 - 8 * c)) & 255); }

}  // namespace

// Colour 0 is left out of the histogram and maps to index 0. The ordered map lists colours by
// value, so equal input gives equal output. At most 255 boxes are made, one for each of palette
// entries 1 to 255.
Indexed quantize(const std::vector<uint32_t>& pixels) {
    std::map<uint32_t, uint32_t> histogram;
    for (uint32_t p : pixels)
        if (p != 0) histogram[p]++;
    std::vector<ColourCount> colours;
    for (auto& [rgb, n] : histogram) colours.push_back({rgb, n});

    // Boxes are ranges of `colours`; split the box with the widest channel range (weighted
    // by its pixel count's square root, so big flat areas and small bright details both get
    // entries) at its median.
    struct Box {
        size_t begin, end;
    };
    std::vector<Box> boxes;
    if (!colours.empty()) boxes.push_back({0, colours.size()});
    while (boxes.size() < 255) {
        int best = -1, best_channel = 0;
        double best_score = 0.0;
        for (size_t b = 0; b < boxes.size(); b++) {
            // A box of one colour cannot be split.
            if (boxes[b].end - boxes[b].begin < 2) continue;
            int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
            double weight = 0.0;
            for (size_t i = boxes[b].begin; i < boxes[b].end; i++) {
                for (int c = 0; c < 3; c++) {
                    lo[c] = std::min(lo[c], comp(colours[i].rgb, c));
                    hi[c] = std::max(hi[c], comp(colours[i].rgb, c));
                }
                weight += colours[i].count;
            }
            for (int c = 0; c < 3; c++) {
                double score = double(hi[c] - lo[c]) * std::sqrt(weight);
                if (score > best_score) {
                    best_score = score;
                    best = int(b);
                    best_channel = c;
                }
            }
        }
        // No box has both two colours and a spread in some channel, so nothing can be split.
        if (best < 0) break;
        Box box = boxes[size_t(best)];
        // The stable sort keeps colours with equal channel values in their order, so results
        // repeat.
        std::stable_sort(colours.begin() + long(box.begin), colours.begin() + long(box.end),
                         [&](const ColourCount& a, const ColourCount& b) {
                             return comp(a.rgb, best_channel) < comp(b.rgb, best_channel);
                         });
        uint64_t total = 0, half = 0;
        for (size_t i = box.begin; i < box.end; i++) total += colours[i].count;
        // The split falls where the running count first reaches half, between begin+1 and end-1,
        // so both halves keep a colour. For counts 1, 1 and 6 the half is never reached, so the
        // split is 2, giving {1,1} and {6}.
        size_t split = box.begin + 1;
        for (size_t i = box.begin; i < box.end - 1; i++) {
            half += colours[i].count;
            split = i + 1;
            if (half * 2 >= total) break;
        }
        boxes[size_t(best)] = {box.begin, split};
        boxes.push_back({split, box.end});
    }

    Indexed out;
    std::fill(std::begin(out.palette), std::end(out.palette), uint8_t(0));
    std::map<uint32_t, uint8_t> lookup;
    for (size_t b = 0; b < boxes.size(); b++) {
        double sum[3] = {0, 0, 0}, n = 0;
        for (size_t i = boxes[b].begin; i < boxes[b].end; i++) {
            for (int c = 0; c < 3; c++) sum[c] += double(comp(colours[i].rgb, c)) * colours[i].count;
            n += colours[i].count;
            lookup[colours[i].rgb] = uint8_t(b + 1);
        }
        // Box b becomes palette index b+1 with the count-weighted mean colour. A mean that rounds
        // to black is raised to 1,1,1 so that it does not match the key's black.
        uint8_t* entry = out.palette + 3 * (b + 1);
        for (int c = 0; c < 3; c++) entry[c] = uint8_t(std::lround(sum[c] / n));
        if (entry[0] == 0 && entry[1] == 0 && entry[2] == 0) entry[0] = entry[1] = entry[2] = 1;
    }
    out.indices.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); i++) out.indices[i] = pixels[i] ? lookup[pixels[i]] : 0;
    return out;
}

// Levels are used directly as indices. Palette entry i samples the ramp at i/255.
Indexed indexed_from_levels(const std::vector<uint8_t>& levels, const std::vector<Rgb>& ramp) {
    Indexed out;
    out.indices = levels;
    for (int i = 0; i < 256; i++) {
        Rgb c = rgb_ramp(ramp, float(i) / 255.0f);
        out.palette[3 * i] = uint8_t(channel(c.r));
        out.palette[3 * i + 1] = uint8_t(channel(c.g));
        out.palette[3 * i + 2] = uint8_t(channel(c.b));
    }
    return out;
}
