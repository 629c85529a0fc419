// virr_setup_art_gen OUT.cpp [--fonts DIR] [--preview DIR] [--icons DIR] [--background PNG]
// Draws the setup dialog's background (536 x 395) and the window icon (64 x 64) and
// writes them as a C++ source defining the pictures of platform/setup_art.h. With --icons,
// also the icon for the desktop's menus: DIR/virrastel_48.png, _128 and _256; with
// --background, the background as a PNG for the web page to stand its form on.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/gen/draw.h"
#include "content/gen/lettering.h"
#include "content/lib/png_write.h"

namespace {

// The dialog's controls sit in the top-right corner (display mode list), the bottom-left
// corner (sound set-up and the two toggles) and the bottom-right corner (Start!, Exit):
// the logo keeps to the upper left and the middle, the corners stay calm and dark.
Canvas draw_background() {
    const int w = 536, h = 395;
    const float horizon = 258.0f;
    Canvas c = canvas_make(w, h);
    canvas_shade(c, [&](float x, float y) {
        if (y < horizon) {
            float v = y / horizon;
            Rgb sky = rgb_ramp({rgb_hex(0x05040e), rgb_hex(0x140c34), rgb_hex(0x3a1450), rgb_hex(0x9a2e5c)}, v);
            float neb = smoothstep(0.5f, 0.85f, fbm2(x / 120.0f, y / 80.0f, 5, 201));
            sky = rgb_add(sky, rgb_scale(rgb_hex(0x3a5aa0), neb * 0.3f * (1.0f - v)));
            float dx = x - 268.0f, dy = y - horizon;
            float d = std::sqrt(dx * dx + dy * dy);
            sky = rgb_add(sky, rgb_scale(rgb_hex(0xff6a50), 0.5f * std::exp(-d / 70.0f)));
            return sky;
        }
        float depth = y - horizon;
        float line = floor_grid_line(x, depth, 268.0f, 3000.0f, 90.0f, 1.5f, 1.2f);
        Rgb floor = rgb_mix(rgb_hex(0x12062a), rgb_hex(0x04020a), smoothstep(0.0f, 120.0f, depth));
        Rgb glow = rgb_mix(rgb_hex(0xff4fd8), rgb_hex(0x3a80c0), smoothstep(0.0f, 140.0f, depth));
        floor = rgb_mix(floor, glow, line * 0.75f);
        // Darken the corners where the buttons sit.
        float corner = smoothstep(150.0f, 60.0f, std::min(x, float(w) - x));
        floor = rgb_scale(floor, 1.0f - 0.6f * corner);
        return rgb_mix(floor, rgb_hex(0xff7a68), std::exp(-depth / 20.0f) * 0.7f);
    });
    paint_stars(c, 180, 202, 0.8f, int(horizon) - 20);
    TextMask logo = text_render("DejaVuSans-Bold.ttf", 60, "VIRRASTEL", 18, 3.0f);
    paint_chrome(c, logo, 24, 84, rgb_hex(0x5a7cff), 0.9f, false);
    TextMask group = text_render("DejaVuSerif-BoldItalic.ttf", 30, "Quelmora", 12);
    paint_gold(c, group, 24 + logo.mask.width - group.mask.width - 10, 84 + logo.mask.height - 14, rgb_hex(0xff8a30),
               0.6f, false);
    TextMask year = text_render("DejaVuSansCondensed-Bold.ttf", 16, "1 0 9 9", 4);
    paint_plain(c, year, 44, 84 + logo.mask.height - 2, rgb_hex(0xc8c8e0), 0.8f);
    return c;
}

// The window icon, s x s: a dark disc with a chrome V and a gold rim; outside the disc is
// clear. Drawn at any size for the desktop's icon theme; every length is in 64ths of s, so
// the 64-pixel window icon is the picture it always was.
Canvas draw_icon(int s) {
    const float k = float(s) / 64.0f;
    const float centre = float(s) * 0.5f;
    Canvas c = canvas_make(s, s, {0, 0, 0}, 0.0f);
    for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) {
            float dx = float(x) + 0.5f - centre, dy = float(y) + 0.5f - centre;
            float r = std::sqrt(dx * dx + dy * dy);
            float cover = clampf(centre - 0.5f - r, 0.0f, 1.0f);  // one pixel of soft edge
            if (cover <= 0.0f) continue;
            Rgb col = rgb_mix(rgb_hex(0x2a1a5a), rgb_hex(0x08061a), r / centre);
            if (r > 28.0f * k)
                col = rgb_mix(rgb_hex(0xffe090), rgb_hex(0x8a5a10), clampf((dy + centre) / float(s), 0.0f, 1.0f));
            c.at(x, y) = col;
            c.alpha[size_t(y * s + x)] = cover;
        }
    TextMask v = text_render("DejaVuSans-Bold.ttf", int(std::lround(44.0f * k)), "V", int(std::lround(3.0f * k)));
    paint_chrome(c, v, s / 2 - v.mask.width / 2, s / 2 + int(std::lround(k)) - v.mask.height / 2, rgb_hex(0x000000),
                 0.0f, false);
    return c;
}

uint32_t pixel_argb(const Canvas& c, size_t i, bool with_alpha) {
    auto ch = [](float v) { return uint32_t(std::lround(clampf(v, 0.0f, 1.0f) * 255.0f)); };
    uint32_t a = with_alpha ? ch(c.alpha[i]) : 255u;
    return (a << 24) | (ch(c.px[i].r) << 16) | (ch(c.px[i].g) << 8) | ch(c.px[i].b);
}

bool write_png(const std::string& path, const Canvas& c, bool with_alpha) {
    std::vector<uint32_t> pixels(c.px.size());
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = pixel_argb(c, i, with_alpha);
    if (png_write_rgba(path.c_str(), c.width, c.height, pixels.data())) return true;
    std::fprintf(stderr, "virr_setup_art_gen: cannot write %s\n", path.c_str());
    return false;
}

void write_array(FILE* f, const char* name, const Canvas& c, bool with_alpha) {
    std::fprintf(f, "static const uint32_t %s[%d] = {\n", name, c.width * c.height);
    for (size_t i = 0; i < c.px.size(); i++)
        std::fprintf(f, "0x%08x,%s", pixel_argb(c, i, with_alpha), (i % 8 == 7) ? "\n" : "");
    std::fprintf(f, "};\n");
}

}  // namespace


int main(int argc, char** argv) {
    const char* usage =
        "usage: virr_setup_art_gen OUT.cpp [--fonts DIR] [--preview DIR] [--icons DIR] [--background PNG]\n";
    std::string out, preview, icons, background_png;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--fonts" && i + 1 < argc) font_dir = argv[++i];
        else if (a == "--preview" && i + 1 < argc) preview = argv[++i];
        else if (a == "--icons" && i + 1 < argc) icons = argv[++i];
        else if (a == "--background" && i + 1 < argc) background_png = argv[++i];
        else if (out.empty() && a[0] != '-') out = a;
        else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    Canvas background = draw_background();
    Canvas icon = draw_icon(64);
    std::string temp = out + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "virr_setup_art_gen: cannot write %s\n", temp.c_str());
        return 1;
    }
    std::fprintf(f, "// Generated by virr_setup_art_gen; do not edit.\n#include \"platform/setup_art.h\"\n\n");
    write_array(f, "background_pixels", background, false);
    write_array(f, "icon_pixels", icon, true);
    std::fprintf(f, "\nconst ArtImage setup_dialog_background = {%d, %d, background_pixels};\n", background.width,
                 background.height);
    std::fprintf(f, "const ArtImage window_icon = {%d, %d, icon_pixels};\n", icon.width, icon.height);
    bool ok = std::fclose(f) == 0 && std::rename(temp.c_str(), out.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "virr_setup_art_gen: cannot write %s\n", out.c_str());
        return 1;
    }
    for (int size : {48, 128, 256}) {
        if (icons.empty()) break;
        if (!write_png(icons + "/virrastel_" + std::to_string(size) + ".png", draw_icon(size), true)) return 1;
    }
    if (!background_png.empty() && !write_png(background_png, background, false)) return 1;
    if (!preview.empty()) {
        // A PPM pair to look at while drawing (no PNG library needed here).
        for (auto [name, canvas] : {std::pair{"setup_background.ppm", &background}, std::pair{"window_icon.ppm", &icon}}) {
            FILE* p = std::fopen((preview + "/" + name).c_str(), "wb");
            if (!p) continue;
            std::fprintf(p, "P6\n%d %d\n255\n", canvas->width, canvas->height);
            for (size_t i = 0; i < canvas->px.size(); i++) {
                float a = canvas->alpha[i];
                auto ch = [&](float v) { return uint8_t(std::lround(clampf(v * a, 0.0f, 1.0f) * 255.0f)); };
                uint8_t rgb[3] = {ch(canvas->px[i].r), ch(canvas->px[i].g), ch(canvas->px[i].b)};
                std::fwrite(rgb, 1, 3, p);
            }
            std::fclose(p);
        }
    }
    return 0;
}
