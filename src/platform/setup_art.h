// Pictures compiled into the demo: the setup dialog's background and the window icon.
// They are drawn by the content generator at build time (library virr_setup_art).
#pragma once
#include <cstdint>

struct ArtImage {
    int32_t width, height;
    const uint32_t* pixels;  // rows top first; 0xAARRGGBB (alpha 0xFF where opaque)
};

extern const ArtImage setup_dialog_background;  // 536 x 395, opaque
extern const ArtImage window_icon;              // 64 x 64, with alpha
