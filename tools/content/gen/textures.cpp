// Textures named by the scenes' materials, under data/. Most are 256 x 256 (copied as they
// are); sky.jpg is 512 x 256 and is scaled by the engine. JPEG files carry names the
// materials ask for under another ending (banner.tga, lamp.gif): the demo's loader looks
// them up as ".jpg".
#include <cmath>

#include "content/gen/content.h"
#include "content/gen/lettering.h"

namespace {

std::string data_path(const std::string& root, const char* name) { return root + "/data/" + name; }

// Periodic value noise: the lattice wraps every `period` cells, so tiles join seamlessly.
float tile_noise(float x, float y, int period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    auto h = [&](int a, int b) {
        return hash01(uint32_t(((a % period) + period) % period), uint32_t(((b % period) + period) % period), seed);
    };
    float a = h(ix, iy), b = h(ix + 1, iy), c = h(ix, iy + 1), d = h(ix + 1, iy + 1);
    return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

// Fractal sum over a 256-pixel tile, `cells` lattice cells across at the first octave.
float tile_fbm(float x, float y, int cells, int octaves, uint32_t seed) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int o = 0; o < octaves; o++) {
        float scale = float(cells) / 256.0f;
        sum += tile_noise(x * scale, y * scale, cells, seed + uint32_t(o)) * amp;
        norm += amp;
        cells *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Sci-fi wall panels for the textured tunnel: four plates with bevels, rivets and a
// glowing seam.
void texture_tunwall(const std::string& root) {
    Canvas c = canvas_make(256, 256);
    canvas_shade(c, [](float x, float y) {
        float px = std::fmod(x, 128.0f), py = std::fmod(y, 128.0f);
        float edge = std::min(std::min(px, 128.0f - px), std::min(py, 128.0f - py));
        float grime = tile_fbm(x, y, 8, 4, 101);
        float v = 0.28f + 0.16f * grime;
        // Two steel plates, one copper, one dark plate with warning stripes.
        int which = int(x / 128.0f) + 2 * int(y / 128.0f);
        Rgb plate = {v * 0.9f, v * 0.95f, v * 1.08f};
        if (which == 1) plate = {v * 1.45f, v * 0.85f, v * 0.55f};
        if (which == 2) {
            bool stripe = std::fmod(px + py, 32.0f) < 16.0f && (py < 28.0f || py > 100.0f);
            plate = stripe ? rgb_scale(rgb_hex(0xd8a020), 0.6f + 0.4f * grime) : rgb_scale(plate, 0.55f);
        }
        if (edge < 3.0f) plate = rgb_scale(plate, 0.35f);               // gap between plates
        else if (edge < 7.0f) plate = rgb_scale(plate, px < py ? 1.35f : 0.75f);  // bevel
        // Rivets in the plate corners.
        for (float cx : {14.0f, 114.0f})
            for (float cy : {14.0f, 114.0f}) {
                float d = std::hypot(px - cx, py - cy);
                if (d < 4.0f) plate = rgb_mix(rgb_hex(0xd0d8e8), rgb_hex(0x303440), clampf((px - cx + py - cy) / 6.0f + 0.5f, 0.0f, 1.0f));
            }
        // A glowing seam across the middle of each plate.
        float seam = std::fabs(py - 64.0f);
        plate = rgb_add(plate, rgb_scale(rgb_hex(0x30c8ff), std::exp(-seam * seam / 6.0f) * (px > 20 && px < 108 ? 1.0f : 0.0f)));
        return plate;
    });
    save_jpeg(data_path(root, "tunwall.jpg"), c, 90);
}

// Energy rings of the tunnel: bright bands, 8-bit.
void texture_tunring(const std::string& root) {
    std::vector<uint8_t> levels(256 * 256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            float band = std::fabs(std::fmod(float(y), 64.0f) - 32.0f) / 32.0f;
            float pulse = 0.5f + 0.5f * std::sin(float(x) / 256.0f * 2.0f * 3.14159265f * 4.0f);
            float v = std::pow(1.0f - band, 3.0f) * (0.6f + 0.4f * pulse) + 0.15f * tile_fbm(float(x), float(y), 16, 3, 111);
            levels[size_t(y * 256 + x)] = uint8_t(std::lround(clampf(v, 0.0f, 1.0f) * 255.0f));
        }
    save_pcx8(data_path(root, "tunring.pcx"), 256, 256,
              indexed_from_levels(levels, {rgb_hex(0x0a0420), rgb_hex(0x4a1a90), rgb_hex(0xff50c0), rgb_hex(0xffe0ff)}));
}

// Veined marble for the staircase's steps (24-bit PCX).
void texture_stone(const std::string& root) {
    Canvas c = canvas_make(256, 256);
    canvas_shade(c, [](float x, float y) {
        float turb = tile_fbm(x, y, 4, 5, 121);
        float vein = std::fabs(std::sin((x / 256.0f * 2.0f + y / 256.0f) * 3.14159265f * 2.0f + turb * 9.0f));
        float v = 0.72f + 0.2f * tile_fbm(x, y, 16, 3, 122);
        Rgb base = {v, v * 0.96f, v * 0.9f};
        base = rgb_mix(base, rgb_hex(0x5a4a48), std::pow(1.0f - vein, 12.0f) * 0.8f);
        // Step edge: a darker band at the top and bottom of the tile.
        float edge = std::min(y, 255.0f - y);
        if (edge < 6.0f) base = rgb_scale(base, 0.6f + 0.07f * edge);
        return base;
    });
    save_pcx24(data_path(root, "stone.pcx"), c, false);
}

// Dark wood planks for the banisters.
void texture_wood(const std::string& root) {
    Canvas c = canvas_make(256, 256);
    canvas_shade(c, [](float x, float y) {
        float plank = std::floor(y / 64.0f);
        float grain = tile_fbm(x * 0.25f + plank * 37.0f, y * 4.0f, 8, 4, 131 + uint32_t(plank));
        float ring = 0.5f + 0.5f * std::sin(grain * 24.0f + y * 0.3f);
        Rgb col = rgb_mix(rgb_hex(0x3a1e0c), rgb_hex(0x8a5226), ring * 0.7f + grain * 0.3f);
        if (std::fmod(y, 64.0f) < 2.0f) col = rgb_hex(0x1a0c04);
        return col;
    });
    save_jpeg(data_path(root, "wood.jpg"), c, 88);
}

// A red banner with the group's emblem; named "banner.tga" by its material.
void texture_banner(const std::string& root) {
    Canvas c = canvas_make(256, 256);
    canvas_shade(c, [](float x, float y) {
        float fold = 0.8f + 0.2f * std::sin(x / 256.0f * 3.14159265f * 6.0f);
        Rgb cloth = rgb_scale(rgb_hex(0x8a1020), fold * (0.9f + 0.1f * tile_fbm(x, y, 32, 2, 141)));
        float border = std::min(std::min(x, 255.0f - x), std::min(y, 255.0f - y));
        if (border > 10.0f && border < 16.0f) cloth = rgb_hex(0xe0b050);
        return cloth;
    });
    TextMask q = text_render("DejaVuSerif-BoldItalic.ttf", 150, "Q", 6);
    paint_gold(c, q, 128 - q.mask.width / 2, 118 - q.mask.height / 2, rgb_hex(0x000000), 0.0f, false);
    TextMask name = text_render("DejaVuSansCondensed-Bold.ttf", 22, "QUELMORA", 2, 3.0f);
    paint_plain(c, name, 128 - name.mask.width / 2, 208, rgb_hex(0xf0d080), 0.6f);
    save_jpeg(data_path(root, "banner.jpg"), c, 90);
}

// Wallpaper of the rooms: panels with a stencilled pattern; its material asks for
// "ROOMWALL.PCX" in capitals, and two materials share it.
void texture_roomwall(const std::string& root) {
    Canvas c = canvas_make(256, 256);
    canvas_shade(c, [](float x, float y) {
        float px = std::fmod(x, 64.0f) - 32.0f, py = std::fmod(y, 64.0f) - 32.0f;
        float diamond = std::fabs(px) + std::fabs(py);
        Rgb base = rgb_mix(rgb_hex(0x2a4a5a), rgb_hex(0x365a6a), tile_fbm(x, y, 16, 3, 151));
        if (diamond < 20.0f && diamond > 16.0f) base = rgb_hex(0xb09050);
        if (diamond < 6.0f) base = rgb_hex(0xc8a868);
        if (y > 224.0f) base = rgb_mix(rgb_hex(0x3a2414), rgb_hex(0x5a3a20), tile_fbm(x, y, 32, 2, 152));  // skirting
        if (std::fabs(y - 224.0f) < 2.0f) base = rgb_hex(0xd0b070);
        return base;
    });
    save_pcx24(data_path(root, "roomwall.pcx"), c, false);
}

// Chequered marble floor tiles.
void texture_floor(const std::string& root) {
    Canvas c = canvas_make(256, 256);
    canvas_shade(c, [](float x, float y) {
        bool dark = (int(x / 64.0f) + int(y / 64.0f)) % 2 == 1;
        float n = tile_fbm(x, y, 8, 4, 161);
        float vein = std::pow(1.0f - std::fabs(std::sin((x + y) / 40.0f + n * 6.0f)), 10.0f);
        Rgb a = dark ? rgb_hex(0x2a2630) : rgb_hex(0xd8d0c4);
        a = rgb_mix(a, dark ? rgb_hex(0x60586a) : rgb_hex(0x8a8078), vein * 0.6f);
        float gx = std::fmod(x, 64.0f), gy = std::fmod(y, 64.0f);
        if (gx < 1.5f || gy < 1.5f) a = rgb_hex(0x141214);
        return a;
    });
    save_jpeg(data_path(root, "floor.jpg"), c, 90);
}

// The night sky seen through the rooms' ceiling windows: 512 x 256, scaled to 256 x 256
// by the engine.
void texture_sky(const std::string& root) {
    Canvas c = canvas_make(512, 256);
    canvas_shade(c, [](float x, float y) {
        Rgb sky = rgb_mix(rgb_hex(0x02040e), rgb_hex(0x0c1a3a), y / 256.0f);
        float neb = smoothstep(0.45f, 0.85f, fbm2(x / 70.0f, y / 70.0f, 5, 171));
        return rgb_add(sky, rgb_scale(rgb_mix(rgb_hex(0x5a2a8a), rgb_hex(0x2a7aaa), fbm2(x / 40.0f, y / 40.0f, 2, 172)), neb * 0.6f));
    });
    paint_stars(c, 400, 173, 0.9f);
    save_jpeg(data_path(root, "sky.jpg"), c, 90);
}

// An environment picture for the objects that carry no mapping: the engine maps them from
// their normals, so this reads as a chrome reflection (sky above, warm ground below).
void texture_chrome(const std::string& root) {
    Canvas c = canvas_make(256, 256);
    canvas_shade(c, [](float x, float y) {
        float dx = (x - 128.0f) / 128.0f, dy = (y - 128.0f) / 128.0f;
        float r = std::sqrt(dx * dx + dy * dy);
        Rgb col = dy < 0.05f * std::sin(dx * 6.0f) ? rgb_ramp({rgb_hex(0xffffff), rgb_hex(0x9cc8ff), rgb_hex(0x1d3f8f)}, -dy * 1.2f)
                                                   : rgb_ramp({rgb_hex(0x3a2414), rgb_hex(0xb07a40), rgb_hex(0xffe2b8)}, dy * 1.3f);
        col = rgb_add(col, rgb_scale(rgb_hex(0xffffff), std::exp(-((dx + 0.35f) * (dx + 0.35f) + (dy + 0.4f) * (dy + 0.4f)) * 30.0f)));
        return rgb_scale(col, 1.0f - 0.25f * r);
    });
    save_jpeg(data_path(root, "chrome.jpg"), c, 92);
}

// Glowing lamp panels; the material names it "lamp.gif".
void texture_lamp(const std::string& root) {
    Canvas c = canvas_make(256, 256);
    canvas_shade(c, [](float x, float y) {
        float px = std::fmod(x, 128.0f) - 64.0f, py = std::fmod(y, 128.0f) - 64.0f;
        float d = std::max(std::fabs(px), std::fabs(py));
        float glow = std::exp(-(px * px + py * py) / 900.0f);
        Rgb col = rgb_add(rgb_scale(rgb_hex(0xffe0a0), glow), rgb_scale(rgb_hex(0x402010), 1.0f - glow));
        if (d > 56.0f) col = rgb_hex(0x202024);
        return col;
    });
    save_jpeg(data_path(root, "lamp.jpg"), c, 90);
}

}  // namespace

void write_textures(const std::string& root) {
    texture_tunwall(root);
    texture_tunring(root);
    texture_stone(root);
    texture_wood(root);
    texture_banner(root);
    texture_roomwall(root);
    texture_floor(root);
    texture_sky(root);
    texture_chrome(root);
    texture_lamp(root);
}
