/*
 * Paints text masks onto a canvas in the demo's lettering styles. Chrome and gold both go through
 * paint_styled, which draws four layers in order: a blurred additive halo, a dark rim, a two-part
 * gradient fill split at a wavy horizon, and a white highlight along the glyphs' upper edges. The
 * plain style draws an optional offset blurred shadow and then a flat fill. The starfield is
 * placed from hashes of each star's index, so the same seed gives the same stars.
 */
#include "content/gen/lettering.h"

#include <algorithm>
#include <cmath>

namespace {

void paint_styled(Canvas& c, const TextMask& t, int x, int y, Rgb glow, float glow_gain, bool opaque_glow,
                  const std::vector<Rgb>& stops, float horizon) {
    const int h = t.mask.height;
    // The rim is painted before the fill, so only a 2-pixel dark outline shows around the glyphs.
    Mask rim = mask_grow(t.mask, 2);
    Mask halo = mask_blur(mask_grow(t.mask, 3), 14);
    // The glow goes under everything; in keyed pictures it also makes its pixels opaque,
    // so the halo survives the colour key as a soft dark-to-bright fringe.
    canvas_glow(c, halo, x, y, glow, glow_gain, opaque_glow);
    canvas_paint(c, rim, x, y, [](float, float) { return rgb_hex(0x06060c); });
    canvas_paint(c, t.mask, x, y, [&](float px, float py) {
        // v runs from 0 at the mask's top row toward 1 at its bottom.
        float v = (py - float(y)) / float(h);
        float wave = 0.04f * std::sin((px - float(x)) * 0.045f);  // a wavy reflection horizon
        // Stops 0-2 colour the part above the horizon and stops 3-5 the part below. For example,
        // with horizon 0.52 at the mask's left edge (wave 0), v = 0.26 gives ramp position 0.5,
        // which is stops[1].
        Rgb col = v < horizon + wave ? rgb_ramp({stops[0], stops[1], stops[2]}, (v / (horizon + wave)))
                                     : rgb_ramp({stops[3], stops[4], stops[5]},
                                                (v - horizon - wave) / (1.0f - horizon - wave));
        return col;
    });
    // Specular line along the upper part of each glyph: the mask minus itself shifted down.
    for (int j = 1; j < h; j++)
        for (int i = 0; i < t.mask.width; i++) {
            // This is positive where coverage rises going down, which happens on the upper edges.
            // At j = 1, row -1 reads as 0 through get.
            float edge = t.mask.get(i, j) - t.mask.get(i, j - 2);
            if (edge > 0.3f) canvas_over(c, x + i, y + j, rgb_hex(0xffffff), edge * 0.6f);
        }
}

}  // namespace

void paint_chrome(Canvas& c, const TextMask& t, int x, int y, Rgb glow, float glow_gain, bool opaque_glow) {
    paint_styled(c, t, x, y, glow, glow_gain, opaque_glow,
                 {rgb_hex(0x1d3f8f), rgb_hex(0x9cc8ff), rgb_hex(0xf4fbff), rgb_hex(0x2a1c14), rgb_hex(0x9a6434),
                  rgb_hex(0xffe2b8)},
                 0.52f);
}

void paint_gold(Canvas& c, const TextMask& t, int x, int y, Rgb glow, float glow_gain, bool opaque_glow) {
    paint_styled(c, t, x, y, glow, glow_gain, opaque_glow,
                 {rgb_hex(0x7a4a10), rgb_hex(0xf2c35a), rgb_hex(0xfff4c8), rgb_hex(0x5a3008), rgb_hex(0xc07a1e),
                  rgb_hex(0xffd98a)},
                 0.48f);
}

void paint_plain(Canvas& c, const TextMask& t, int x, int y, Rgb fill, float shadow) {
    if (shadow > 0.0f) {
        // The shadow is softened by a radius-4 blur, moved 2 pixels right and down, and drawn at
        // opacity shadow.
        Mask s = mask_blur(t.mask, 4);
        canvas_paint(c, s, x + 2, y + 2, [](float, float) { return rgb_hex(0x000000); }, shadow);
    }
    canvas_paint(c, t.mask, x, y, [&](float, float) { return fill; });
}

void paint_stars(Canvas& c, int count, uint32_t seed, float brightness, int max_y) {
    for (int i = 0; i < count; i++) {
        int x = int(hash01(uint32_t(i), 1, seed) * float(c.width));
        // The default max_y is larger than any canvas, so stars spread over the full height unless
        // a lower limit is passed.
        int y = int(hash01(uint32_t(i), 2, seed) * float(std::min(c.height, max_y)));
        // Cubing the hash keeps most stars dim. For example, a hash of 0.5 gives 0.25 + 0.75·0.125
        // ≈ 0.34 of brightness.
        float b = brightness * (0.25f + 0.75f * std::pow(hash01(uint32_t(i), 3, seed), 3.0f));
        Rgb tint = rgb_mix(rgb_hex(0xb8ccff), rgb_hex(0xfff0d8), hash01(uint32_t(i), 4, seed));
        canvas_add(c, x, y, rgb_scale(tint, b));
        // Only stars whose hash is above about 0.78 pass this test. They get four neighbours at
        // 35% of their own level.
        if (b > 0.6f * brightness) {
            Rgb half = rgb_scale(tint, b * 0.35f);
            canvas_add(c, x - 1, y, half);
            canvas_add(c, x + 1, y, half);
            canvas_add(c, x, y - 1, half);
            canvas_add(c, x, y + 1, half);
        }
    }
}
