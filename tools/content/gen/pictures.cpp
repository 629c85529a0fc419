// The twenty pictures of the show. Sizes are in the 640 x 480 design space; the demo
// scales each to the screen when it loads it (uber from 320 x 240, so it comes out
// screen-sized too). Keyed pictures use colour 0 wherever the layer below must show.
#include <cmath>

#include "content/gen/content.h"
#include "content/gen/lettering.h"

namespace {

constexpr float PI = 3.14159265f;

const char* SANS_BOLD = "DejaVuSans-Bold.ttf";
const char* SANS = "DejaVuSans.ttf";
const char* SANS_CONDENSED_BOLD = "DejaVuSansCondensed-Bold.ttf";
const char* SERIF_BOLD_ITALIC = "DejaVuSerif-BoldItalic.ttf";
const char* MONO_BOLD = "DejaVuSansMono-Bold.ttf";

std::string data_path(const std::string& root, const char* name) { return root + "/data/" + name; }

// load.pcx: the logo over a nebula. The top 40 rows (two bands of 1/24 of the height) stay
// dark grey: the progress bars set the blue byte there, so they show as clean blue bars.
void picture_load(const std::string& root) {
    Canvas c = canvas_make(640, 480);
    canvas_shade(c, [](float x, float y) {
        float dx = (x - 320.0f) / 420.0f, dy = (y - 250.0f) / 320.0f;
        float r = std::sqrt(dx * dx + dy * dy);
        Rgb base = rgb_ramp({rgb_hex(0x241a52), rgb_hex(0x120d2c), rgb_hex(0x040309)}, r);
        float cloud = fbm2(x / 140.0f, y / 140.0f, 5, 11);
        float wisps = smoothstep(0.45f, 0.8f, cloud);
        base = rgb_add(base, rgb_scale(rgb_hex(0x7a2a8c), wisps * 0.35f * (1.0f - r * 0.6f)));
        float cold = smoothstep(0.55f, 0.85f, fbm2(x / 90.0f + 7.0f, y / 90.0f, 4, 12));
        return rgb_add(base, rgb_scale(rgb_hex(0x1f5a9a), cold * 0.25f));
    });
    paint_stars(c, 260, 5, 0.8f);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 640; x++) c.at(x, y) = y == 19 ? rgb_hex(0x1a1a24) : rgb_hex(0x0c0c12);
    for (int x = 0; x < 640; x++) c.at(x, 40) = rgb_hex(0x3a3a58);

    TextMask logo = text_render(SANS_BOLD, 80, "VIRRASTEL", 24, 5.0f);
    paint_chrome(c, logo, centred(320, logo), 150, rgb_hex(0x5a7cff), 0.9f, false);
    TextMask group = text_render(SERIF_BOLD_ITALIC, 44, "Quelmora", 16);
    paint_gold(c, group, centred(320, group), 268, rgb_hex(0xff8a30), 0.6f, false);
    TextMask year = text_render(SANS_CONDENSED_BOLD, 26, "1 0 9 9", 8);
    paint_plain(c, year, centred(320, year), 334, rgb_hex(0xc8c8e0), 0.8f);
    TextMask loading = text_render(SANS, 14, "loading...", 4);
    paint_plain(c, loading, centred(320, loading), 440, rgb_hex(0x8080a0), 0.0f);
    save_pcx24(data_path(root, "load.pcx"), c, false);
}

// natiobak.pcx: a low sun over a glowing floor grid; the grey boxes of segment 1 turn in
// front of it, and the inverted frame later in the segment shows it in cold colours.
void picture_natiobak(const std::string& root) {
    Canvas c = canvas_make(640, 480);
    const float horizon = 300.0f;
    canvas_shade(c, [&](float x, float y) {
        if (y < horizon) {
            float v = y / horizon;
            Rgb sky = rgb_ramp({rgb_hex(0x0a0620), rgb_hex(0x2a0e4a), rgb_hex(0x7a1f63), rgb_hex(0xe0564a),
                                rgb_hex(0xffb060)},
                               v);
            float cloud = fbm2(x / 160.0f, y / 28.0f, 5, 21);
            float band = smoothstep(0.5f, 0.75f, cloud) * smoothstep(60.0f, 220.0f, y);
            sky = rgb_mix(sky, rgb_scale(sky, 0.55f), band);
            // The sun: a disc cut by widening horizontal slots near the horizon.
            float dx = x - 320.0f, dy = y - 228.0f;
            float d = std::sqrt(dx * dx + dy * dy);
            float sun = smoothstep(92.0f, 89.0f, d);
            float slot_h = (y - 180.0f) / 14.0f;
            if (y > 190.0f && std::fmod(y - 190.0f, 12.0f) < slot_h * 0.6f) sun = 0.0f;
            Rgb sun_col = rgb_mix(rgb_hex(0xfff0a0), rgb_hex(0xff5a78), smoothstep(140.0f, 300.0f, y));
            sky = rgb_mix(sky, sun_col, sun);
            sky = rgb_add(sky, rgb_scale(rgb_hex(0xff7040), 0.35f * std::exp(-d / 90.0f)));
            return sky;
        }
        // Floor: perspective grid lines (widths in pixels), fading into haze at the horizon.
        float depth = y - horizon;
        float line = floor_grid_line(x, depth, 320.0f, 4000.0f, 100.0f, 1.6f, 1.3f);
        Rgb floor = rgb_mix(rgb_hex(0x160830), rgb_hex(0x05020c), smoothstep(0.0f, 180.0f, depth));
        Rgb glow = rgb_mix(rgb_hex(0xff4fd8), rgb_hex(0x50d0ff), smoothstep(0.0f, 180.0f, depth));
        float fade = smoothstep(0.0f, 14.0f, depth);
        floor = rgb_mix(floor, glow, line * (0.35f + 0.65f * fade));
        float haze = std::exp(-depth / 30.0f);
        return rgb_mix(floor, rgb_hex(0xff7a68), haze * 0.8f);
    });
    paint_stars(c, 120, 7, 0.6f, 170);
    save_pcx24(data_path(root, "natiobak.pcx"), c, false);
}

// Brushed dark metal with a thin gold line toward the picture: the letterbox bars of
// segment 1 (the rest is colour 0).
void picture_natiofor(const std::string& root) {
    Canvas c = canvas_make(640, 480, {0, 0, 0}, 0.0f);
    auto bar = [&](int y0, int y1, int gold_row) {
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < 640; x++) {
                float brush = fbm2(float(x) / 60.0f, float(y) * 2.0f, 3, 31);
                float v = 0.07f + 0.05f * brush + 0.04f * float(y - y0) / float(y1 - y0);
                Rgb col = {v, v, v * 1.25f};
                if (std::abs(y - gold_row) <= 1) col = y == gold_row ? rgb_hex(0xf0c060) : rgb_hex(0x7a5a28);
                canvas_over(c, x, y, col, 1.0f);
            }
    };
    bar(0, 52, 50);
    bar(428, 480, 429);
    TextMask left = text_render(SANS_CONDENSED_BOLD, 18, "Q U E L M O R A", 4);
    paint_plain(c, left, 24, 26 - left.mask.height / 2, rgb_hex(0xb0a890), 0.0f);
    TextMask right = text_render(SANS_CONDENSED_BOLD, 18, "1 0 9 9", 4);
    paint_plain(c, right, 616 - right.mask.width, 26 - right.mask.height / 2, rgb_hex(0xb0a890), 0.0f);
    TextMask title = text_render(SANS_BOLD, 26, "V I R R A S T E L", 6);
    paint_gold(c, title, centred(320, title), 454 - title.mask.height / 2, rgb_hex(0x402000), 0.0f, false);
    // Diamonds at the ends of the gold lines.
    for (int side = 0; side < 2; side++)
        for (int row : {50, 429})
            for (int dy = -5; dy <= 5; dy++)
                for (int dx = -5; dx <= 5; dx++)
                    if (std::abs(dx) + std::abs(dy) <= 5)
                        canvas_over(c, (side ? 600 : 40) + dx, row + dy, rgb_hex(0xffd880), 1.0f);
    save_pcx8_quantized(data_path(root, "natiofor.pcx"), c, true);
}

// uber.pcx: the dissolve map of segment 1 (blue channel = order). A spiral that opens
// from the centre, roughened by noise: bright parts clear first.
void picture_uber(const std::string& root) {
    const int w = 320, h = 240;
    std::vector<float> v(size_t(w * h));
    float lo = 1e9f, hi = -1e9f;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float dx = (float(x) - 160.0f) / 160.0f, dy = (float(y) - 120.0f) / 160.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = std::atan2(dy, dx);
            float spiral = 0.5f + 0.5f * std::sin(3.0f * a + 14.0f * r);
            float n = fbm2(float(x) / 24.0f, float(y) / 24.0f, 4, 41);
            float value = 0.62f * (1.0f - r) + 0.23f * spiral + 0.15f * n;
            v[size_t(y * w + x)] = value;
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
    std::vector<uint8_t> levels(v.size());
    for (size_t i = 0; i < v.size(); i++) levels[i] = uint8_t(std::lround((v[i] - lo) / (hi - lo) * 255.0f));
    save_pcx8(data_path(root, "uber.pcx"), w, h,
              indexed_from_levels(levels, {rgb_hex(0x000000), rgb_hex(0xffffff)}));
}

// tn1bak.pcx: deep space around the wire tunnel of segment 2, kept dark so the grey
// edges stand out.
void picture_tn1bak(const std::string& root) {
    Canvas c = canvas_make(640, 480);
    canvas_shade(c, [](float x, float y) {
        float dx = (x - 320.0f) / 400.0f, dy = (y - 240.0f) / 400.0f;
        float r = std::sqrt(dx * dx + dy * dy);
        Rgb base = rgb_ramp({rgb_hex(0x000208), rgb_hex(0x04142a), rgb_hex(0x0b3046), rgb_hex(0x0e2638)}, r * 1.4f);
        float a = std::atan2(dy, dx);
        float streak = std::pow(0.5f + 0.5f * std::sin(a * 9.0f + fbm2(x / 50.0f, y / 50.0f, 2, 51) * 4.0f), 8.0f);
        base = rgb_add(base, rgb_scale(rgb_hex(0x1a6080), streak * 0.18f * smoothstep(0.1f, 0.6f, r)));
        float neb = smoothstep(0.5f, 0.85f, fbm2(x / 110.0f, y / 110.0f, 5, 52));
        base = rgb_add(base, rgb_scale(rgb_hex(0x3a1a60), neb * 0.35f));
        if (int(y) % 3 == 0) base = rgb_scale(base, 0.82f);  // faint scan lines
        return base;
    });
    paint_stars(c, 340, 9, 0.7f);
    save_pcx24(data_path(root, "tn1bak.pcx"), c, false);
}

// Signed distance to a rounded rectangle (negative inside).
float rounded_rect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// tn1for.pcx: a riveted cockpit frame with a rounded window over the tunnel.
void picture_tn1for(const std::string& root) {
    Canvas c = canvas_make(640, 480, {0, 0, 0}, 0.0f);
    const float x0 = 22, y0 = 44, x1 = 618, y1 = 436, radius = 46;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            float d = rounded_rect(fx, fy, x0, y0, x1, y1, radius);
            if (d < 0.0f) continue;
            // Bevel: the edge facing up-left catches the light.
            float e = 0.5f;
            float gx = rounded_rect(fx + e, fy, x0, y0, x1, y1, radius) - rounded_rect(fx - e, fy, x0, y0, x1, y1, radius);
            float gy = rounded_rect(fx, fy + e, x0, y0, x1, y1, radius) - rounded_rect(fx, fy - e, x0, y0, x1, y1, radius);
            float bevel = smoothstep(7.0f, 0.0f, d);
            float light = (-gx * 0.6f + gy * 0.8f) * bevel;
            float brush = fbm2(fx / 90.0f, fy * 1.5f, 3, 61);
            float v = 0.16f + 0.07f * brush + 0.22f * light;
            if (d < 1.5f) v = 0.03f;  // a dark seam where metal meets glass
            Rgb col = {v * 0.92f, v, v * 1.12f};
            canvas_over(c, x, y, col, 1.0f);
        }
    // Rivets on the top and bottom plates.
    for (int i = 0; i < 10; i++)
        for (int row : {22, 458}) {
            float cx = 44.0f + float(i) * 61.3f;
            for (int dy = -5; dy <= 5; dy++)
                for (int dx = -5; dx <= 5; dx++) {
                    float r = std::sqrt(float(dx * dx + dy * dy));
                    if (r > 4.5f) continue;
                    float hl = clampf(0.5f - (float(dx) + float(dy)) / 9.0f, 0.0f, 1.0f);
                    canvas_over(c, int(cx) + dx, row + dy, rgb_mix(rgb_hex(0x20242c), rgb_hex(0xc8d0dc), hl * hl), 1.0f);
                }
        }
    TextMask plate = text_render(SANS_CONDENSED_BOLD, 20, "VIRRASTEL  //  TUNNEL ONE", 4, 2.0f);
    int px = centred(320, plate), py = 22 - plate.mask.height / 2;
    canvas_paint(c, mask_grow(plate.mask, 5), px, py, [](float, float) { return rgb_hex(0x101218); });
    paint_plain(c, plate, px, py, rgb_hex(0x66e0ff), 0.0f);
    TextMask sig = text_render(SERIF_BOLD_ITALIC, 18, "Quelmora", 4);
    paint_plain(c, sig, 600 - sig.mask.width, 458 - sig.mask.height / 2, rgb_hex(0xd8b070), 0.0f);
    save_pcx8_quantized(data_path(root, "tn1for.pcx"), c, true);
}

// trapbak.pcx: a dusk sky with lit clouds and far mountains behind the staircase.
void picture_trapbak(const std::string& root) {
    Canvas c = canvas_make(640, 480);
    canvas_shade(c, [](float x, float y) {
        float v = y / 480.0f;
        Rgb sky = rgb_ramp({rgb_hex(0x07102a), rgb_hex(0x1a2d5e), rgb_hex(0x5a4a86), rgb_hex(0xd07a70), rgb_hex(0xffc890)},
                           v * 1.1f);
        float cloud = fbm2(x / 180.0f, y / 50.0f, 6, 71);
        float cover = smoothstep(0.48f, 0.72f, cloud) * smoothstep(40.0f, 200.0f, y) * (1.0f - smoothstep(360.0f, 420.0f, y));
        Rgb lit = rgb_mix(rgb_hex(0x2a2040), rgb_hex(0xff9a7a), smoothstep(0.55f, 0.8f, fbm2(x / 60.0f, y / 30.0f - 0.4f, 3, 72)) * v);
        sky = rgb_mix(sky, lit, cover * 0.85f);
        // Mountains: two ridges, the far one hazier.
        float far_ridge = 395.0f - 45.0f * fbm2(x / 120.0f, 0.5f, 4, 73);
        float near_ridge = 430.0f - 55.0f * fbm2(x / 80.0f, 3.5f, 5, 74);
        if (y > far_ridge) sky = rgb_mix(sky, rgb_hex(0x3a2a4c), 0.85f);
        if (y > near_ridge) sky = rgb_mix(rgb_hex(0x140c1e), rgb_hex(0x24162c), (y - near_ridge) / 80.0f);
        return sky;
    });
    paint_stars(c, 90, 13, 0.5f, 250);  // only the top of the sky is dark enough to show them
    save_pcx24(data_path(root, "trapbak.pcx"), c, false);
}

// trapfor.pcx: stone pillars and a lintel framing the staircase.
void picture_trapfor(const std::string& root) {
    Canvas c = canvas_make(640, 480, {0, 0, 0}, 0.0f);
    auto stone = [](float x, float y, float lightness) {
        float n = fbm2(x / 14.0f, y / 14.0f, 4, 81);
        float v = (0.24f + 0.16f * n) * lightness;
        return Rgb{v * 1.08f, v * 0.98f, v * 0.86f};
    };
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            float left = 64.0f, right = 576.0f;
            // Capitals widen the pillars under the lintel; the bases widen them at the floor.
            if (fy > 34.0f && fy < 50.0f) left = 80.0f, right = 560.0f;
            if (fy > 452.0f) left = 82.0f, right = 558.0f;
            bool lintel = fy < 34.0f;
            bool pillar = fx < left || fx > right;
            if (!lintel && !pillar) continue;
            float shade = 1.0f;
            if (pillar && !lintel) {
                // Fluting: a cylinder lit from the picture's centre.
                float u = fx < 320.0f ? fx / left : (640.0f - fx) / (640.0f - right);
                shade = 0.55f + 0.75f * std::pow(std::sin(u * PI * 0.5f), 1.5f);
                if (fy <= 452.0f && fy >= 50.0f) shade *= 0.85f + 0.15f * std::cos(u * PI * 6.0f);
            } else {
                shade = 0.8f + 0.5f * smoothstep(34.0f, 20.0f, fy) * smoothstep(0.0f, 8.0f, fy);
            }
            Rgb col = stone(fx, fy, shade);
            // Joints between the stone courses.
            if (int(fy) % 48 == 47 && pillar) col = rgb_scale(col, 0.5f);
            canvas_over(c, x, y, col, 1.0f);
        }
    TextMask cut = text_render(SANS_CONDENSED_BOLD, 18, "Q U E L M O R A   +   V I R R A S T E L", 4);
    paint_plain(c, cut, centred(320, cut), 17 - cut.mask.height / 2, rgb_hex(0x080608), 0.0f);
    canvas_paint(c, cut.mask, centred(320, cut), 18 - cut.mask.height / 2,
                 [](float, float) { return rgb_hex(0x8a8070); }, 0.35f);
    save_pcx8_quantized(data_path(root, "trapfor.pcx"), c, true);
}

// tl2bak.pcx and tl2for.pcx: loaded by the show but never drawn; a classic plasma and
// a simple corner frame, so that they are real pictures all the same.
void picture_tl2(const std::string& root) {
    std::vector<uint8_t> levels(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            float fx = float(x), fy = float(y);
            float v = std::sin(fx / 37.0f) + std::sin(fy / 23.0f) + std::sin((fx + fy) / 51.0f) +
                      std::sin(std::sqrt((fx - 320) * (fx - 320) + (fy - 240) * (fy - 240)) / 29.0f);
            levels[size_t(y * 640 + x)] = uint8_t(int((v + 4.0f) * 32.0f) & 255);
        }
    save_pcx8(data_path(root, "tl2bak.pcx"), 640, 480,
              indexed_from_levels(levels, {rgb_hex(0x100428), rgb_hex(0xa0208a), rgb_hex(0xffc040), rgb_hex(0x30a0ff),
                                           rgb_hex(0x100428)}));
    Canvas c = canvas_make(640, 480, {0, 0, 0}, 0.0f);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            int cx = std::min(x, 639 - x), cy = std::min(y, 479 - y);
            if (cx + cy < 70 || cx < 6 || cy < 6)
                canvas_over(c, x, y, rgb_mix(rgb_hex(0x283048), rgb_hex(0x8090b0), float(cx + cy) / 70.0f), 1.0f);
        }
    save_pcx8_quantized(data_path(root, "tl2for.pcx"), c, true);
}

// gr.pcx: the greetings panel that slides into the top-right corner in segment 5.
void picture_gr(const std::string& root) {
    const int w = 256, h = 232;
    Canvas c = canvas_make(w, h, {0, 0, 0}, 0.0f);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float d = rounded_rect(float(x) + 0.5f, float(y) + 0.5f, 8, -20, float(w) - 8, float(h) - 8, 18);
            if (d > 0.0f) continue;
            float v = float(y) / float(h);
            Rgb col = rgb_mix(rgb_hex(0x101a40), rgb_hex(0x05081a), v);
            if (d > -2.5f) col = rgb_hex(0xc09040);
            else if (d > -4.0f) col = rgb_hex(0x2a2010);
            canvas_over(c, x, y, col, 1.0f);
        }
    TextMask title = text_render(SERIF_BOLD_ITALIC, 28, "greetings", 10);
    paint_gold(c, title, centred(w / 2, title), 6, rgb_hex(0x000000), 0.0f, false);
    const char* names[] = {"Ferrowave", "Lumidrop", "Ostvind", "Pixelmoor", "Tundrastic", "Velour Orbit", "Krakel & Zeppa"};
    int y = 54;
    for (const char* n : names) {
        TextMask t = text_render(SANS_BOLD, 17, n, 3);
        paint_plain(c, t, centred(w / 2, t), y, rgb_hex(0xd8e4ff), 0.0f);
        y += 23;
    }
    save_pcx8_quantized(data_path(root, "gr.pcx"), c, true);
}

// lightpcx.pcx: the flare sprite, added onto the rooms of segment 5. A hot core, a wide
// halo and faint cross rays; black adds nothing.
void picture_light(const std::string& root) {
    const int s = 48;
    std::vector<uint8_t> levels(size_t(s * s));
    for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) {
            float dx = float(x) - 23.5f, dy = float(y) - 23.5f;
            float r2 = dx * dx + dy * dy, r = std::sqrt(r2);
            float core = 1.3f * std::exp(-r2 / (2.0f * 4.0f * 4.0f));
            float halo = 0.5f * std::exp(-r / 7.0f);
            float rays = 0.45f * (std::exp(-std::fabs(dy) / 1.0f) + std::exp(-std::fabs(dx) / 1.0f)) * std::exp(-r / 11.0f);
            float edge = smoothstep(23.5f, 18.0f, r);  // nothing left at the sprite's border
            float v = clampf((core + halo + rays) * edge, 0.0f, 1.0f);
            levels[size_t(y * s + x)] = uint8_t(std::lround(v * 255.0f));
        }
    save_pcx8(data_path(root, "lightpcx.pcx"), s, s,
              indexed_from_levels(levels, {rgb_hex(0x000000), rgb_hex(0x401a08), rgb_hex(0xc0601c), rgb_hex(0xffc060),
                                           rgb_hex(0xfff4dc), rgb_hex(0xffffff)}));
}

// A line of glowing text into an 8-bit level picture: glow below, the letters on top.
std::vector<uint8_t> glow_levels(const TextMask& t, int w, int h, int x, int y, float glow_gain) {
    Mask m = mask_make(w, h);
    mask_stamp(m, t.mask, x, y);
    Mask halo = mask_blur(mask_grow(m, 2), 10);
    std::vector<uint8_t> levels(size_t(w * h));
    for (size_t i = 0; i < levels.size(); i++)
        levels[i] = uint8_t(std::lround(clampf(0.6f * halo.v[i] * glow_gain + m.v[i], 0.0f, 1.0f) * 255.0f));
    return levels;
}

// superman.pcx: the scroller of segment 4, added onto the staircase and read from a start
// that moves one pixel per tick. The text repeats with the picture's width, so wrapping
// into the next row only shifts it by one line.
void picture_superman(const std::string& root) {
    const std::string message =
        "VIRRASTEL  *  a Quelmora production for 1099  *  pictures, rooms, tunnels and tunes all made "
        "by code  *  no polygon was harmed  *  greetings fly to Ferrowave, Lumidrop, Ostvind, Pixelmoor, "
        "Tundrastic, Velour Orbit, Krakel and Zeppa  *  keep the software renderers spinning  *  ";
    TextMask t = text_render(SANS_BOLD, 30, message, 0);
    const int h = 48;
    int w = (t.mask.width + 63) / 64 * 64;
    std::vector<uint8_t> levels = glow_levels(t, w, h, (w - t.mask.width) / 2, (h - t.mask.height) / 2, 1.0f);
    save_pcx8(data_path(root, "superman.pcx"), w, h,
              indexed_from_levels(levels, {rgb_hex(0x000000), rgb_hex(0x06306a), rgb_hex(0x2aa0ff), rgb_hex(0xc8f0ff),
                                           rgb_hex(0xffffff)}));
}

// 1234.pcx: shafts of light falling from above, added over the staircase with a slow pulse.
void picture_1234(const std::string& root) {
    const int w = 540, h = 480;
    std::vector<uint8_t> levels(size_t(w * h));
    const float angles[] = {-0.55f, -0.3f, -0.12f, 0.08f, 0.27f, 0.5f};
    const float widths[] = {0.05f, 0.035f, 0.06f, 0.03f, 0.05f, 0.04f};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float dx = float(x) - 270.0f, dy = float(y) + 120.0f;
            float a = std::atan2(dx, dy);
            float dist = std::sqrt(dx * dx + dy * dy);
            float sum = 0.0f;
            for (int i = 0; i < 6; i++) {
                float d = (a - angles[i]) / widths[i];
                sum += std::exp(-d * d) * (0.6f + 0.4f * hash01(uint32_t(i), 0, 91));
            }
            float dust = 0.75f + 0.25f * fbm2(float(x) / 30.0f, float(y) / 30.0f, 3, 92);
            float fall = std::exp(-(dist - 120.0f) / 380.0f) * smoothstep(480.0f, 300.0f, float(y));
            float v = clampf(sum * dust * fall * 0.85f, 0.0f, 1.0f);
            levels[size_t(y * w + x)] = uint8_t(std::lround(v * 255.0f));
        }
    save_pcx8(data_path(root, "1234.pcx"), w, h,
              indexed_from_levels(levels, {rgb_hex(0x000000), rgb_hex(0x3a2006), rgb_hex(0xb07a20), rgb_hex(0xffd878),
                                           rgb_hex(0xfff8e0)}));
}

// vscrl.pcx and hscrl.pcx: loaded but never drawn; a credits column and a text strip.
void picture_scrollers(const std::string& root) {
    Canvas v = canvas_make(160, 480, {0, 0, 0}, 0.0f);
    const char* lines[] = {"VIRRASTEL", "", "code", "Quelmora", "", "graphics", "Quelmora", "", "music", "Quelmora", "", "1099"};
    int y = 40;
    for (const char* l : lines) {
        if (*l) {
            TextMask t = text_render(SANS_BOLD, 16, l, 2);
            paint_plain(v, t, centred(80, t), y, rgb_hex(0xe0e0ff), 0.0f);
        }
        y += 34;
    }
    save_pcx8_quantized(data_path(root, "vscrl.pcx"), v, true);
    TextMask t = text_render(MONO_BOLD, 24, "  QUELMORA  *  VIRRASTEL  *  1099  *  ", 0);
    int w = (t.mask.width + 1) / 2 * 2;
    std::vector<uint8_t> levels = glow_levels(t, w, 40, 0, (40 - t.mask.height) / 2, 0.8f);
    save_pcx8(data_path(root, "hscrl.pcx"), w, 40,
              indexed_from_levels(levels, {rgb_hex(0x000000), rgb_hex(0x602060), rgb_hex(0xffa0ff), rgb_hex(0xffffff)}));
}

// virra1..3.pcx: the three titles over the textured tunnel of segment 3, 640 x 120 each,
// drawn at row 190 of 480. Letters carry a dark rim and a glow, both opaque, so they read
// over any texture; everything else is colour 0.
void picture_titles(const std::string& root) {
    {
        Canvas c = canvas_make(640, 120, {0, 0, 0}, 0.0f);
        TextMask group = text_render(SERIF_BOLD_ITALIC, 70, "Quelmora", 18);
        paint_gold(c, group, centred(300, group), 2, rgb_hex(0xff7020), 0.7f, true);
        TextMask presents = text_render(SANS_CONDENSED_BOLD, 18, "p r e s e n t s", 6);
        canvas_paint(c, mask_grow(presents.mask, 2), 470 - presents.mask.width / 2, 96,
                     [](float, float) { return rgb_hex(0x140a04); });
        paint_plain(c, presents, 470 - presents.mask.width / 2, 96, rgb_hex(0xffe8c0), 0.0f);
        save_pcx8_quantized(data_path(root, "virra1.pcx"), c, true);
    }
    {
        Canvas c = canvas_make(640, 120, {0, 0, 0}, 0.0f);
        TextMask logo = text_render(SANS_BOLD, 84, "VIRRASTEL", 16, 4.0f);
        paint_chrome(c, logo, centred(320, logo), 60 - logo.mask.height / 2, rgb_hex(0x3050c0), 0.6f, true);
        save_pcx8_quantized(data_path(root, "virra2.pcx"), c, true);
    }
    {
        Canvas c = canvas_make(640, 120, {0, 0, 0}, 0.0f);
        TextMask year = text_render(SANS_BOLD, 88, "1099", 16, 10.0f);
        paint_chrome(c, year, centred(300, year), 60 - year.mask.height / 2, rgb_hex(0xb02070), 0.6f, true);
        TextMask anno = text_render(SERIF_BOLD_ITALIC, 24, "anno", 4);
        int ax = 300 - year.mask.width / 2 - anno.mask.width + 6;
        canvas_paint(c, mask_grow(anno.mask, 2), ax, 28, [](float, float) { return rgb_hex(0x10040a); });
        paint_plain(c, anno, ax, 28, rgb_hex(0xffc0e0), 0.0f);
        save_pcx8_quantized(data_path(root, "virra3.pcx"), c, true);
    }
}

// theend.pcx: the closing picture, 400 x 160, pasted at (120, 160) of 640 x 480 over black.
void picture_theend(const std::string& root) {
    Canvas c = canvas_make(400, 160, {0, 0, 0}, 0.0f);
    TextMask end = text_render(SANS_BOLD, 62, "THE END", 14, 3.0f);
    paint_chrome(c, end, centred(200, end), 8, rgb_hex(0x4a38c0), 0.6f, true);
    TextMask credit = text_render(SERIF_BOLD_ITALIC, 20, "VIRRASTEL by Quelmora 1099", 4);
    paint_plain(c, credit, centred(200, credit), 104, rgb_hex(0xf0d090), 0.0f);
    TextMask hint = text_render(SANS, 12, "press escape", 2);
    paint_plain(c, hint, centred(200, hint), 138, rgb_hex(0x7070a0), 0.0f);
    save_pcx8_quantized(data_path(root, "theend.pcx"), c, true);
}

}  // namespace

void write_pictures(const std::string& root) {
    picture_load(root);
    picture_natiobak(root);
    picture_natiofor(root);
    picture_uber(root);
    picture_tn1bak(root);
    picture_tn1for(root);
    picture_trapbak(root);
    picture_trapfor(root);
    picture_tl2(root);
    picture_gr(root);
    picture_light(root);
    picture_superman(root);
    picture_1234(root);
    picture_scrollers(root);
    picture_titles(root);
    picture_theend(root);
}
