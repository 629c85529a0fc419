// The demo's lettering styles, shared by the pictures and the setup dialog's art.
#pragma once
#include "content/gen/draw.h"

// Chrome: a sky-over-ground reflection with a hard horizon, a dark rim and a coloured glow
// around it. (x, y) is the top-left corner of the text mask.
void paint_chrome(Canvas& c, const TextMask& t, int x, int y, Rgb glow, float glow_gain, bool opaque_glow);
// Polished gold with the same rim and glow.
void paint_gold(Canvas& c, const TextMask& t, int x, int y, Rgb glow, float glow_gain, bool opaque_glow);
// Plain fill with a soft dark shadow below-right.
void paint_plain(Canvas& c, const TextMask& t, int x, int y, Rgb fill, float shadow);
// Left edge that centres a mask of width w on cx.
inline int centred(int cx, const TextMask& t) { return cx - t.mask.width / 2; }
// A starfield of single-pixel and cross-shaped stars.
void paint_stars(Canvas& c, int count, uint32_t seed, float brightness, int max_y = 1 << 30);
