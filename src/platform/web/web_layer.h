// What the files of the web layer share among themselves.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// Presents since the page started; the stepped clock counts them.
extern uint32_t web_presents;

// The autostart mode (0 x 0 when the form is shown).
extern PlatMode web_autostart_mode;

// 0x00RRGGBB words and the canvas's bytes R, G, B, A differ by the places of red and blue;
// the same exchange goes either way (the fourth byte stays where it is).
inline uint32_t web_swap_red_blue(uint32_t p) {
    return (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
}
