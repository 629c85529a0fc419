// The mode list both layers offer: the desktop's own sizes plus the classic ones, each at
// 8, 16, 24 and 32 bits, sizes ascending. Every size is drawn into a scaled window, so the
// list does not depend on what the monitor can switch to.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct PlatSize {
    int32_t width, height;
};

constexpr PlatSize PLAT_CLASSIC_SIZES[] = {{320, 240}, {400, 300}, {512, 384},
                                           {640, 480}, {800, 600}, {1024, 768}};
constexpr int32_t PLAT_MODE_DEPTHS[] = {8, 16, 24, 32};

inline std::vector<PlatMode> plat_mode_list_build(const std::vector<PlatSize>& desktop_sizes) {
    std::vector<PlatSize> sizes(std::begin(PLAT_CLASSIC_SIZES), std::end(PLAT_CLASSIC_SIZES));
    for (PlatSize s : desktop_sizes)
        if (s.width > 0 && s.height > 0) sizes.push_back(s);
    auto less = [](PlatSize a, PlatSize b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    };
    auto same = [](PlatSize a, PlatSize b) { return a.width == b.width && a.height == b.height; };
    std::sort(sizes.begin(), sizes.end(), less);
    sizes.erase(std::unique(sizes.begin(), sizes.end(), same), sizes.end());
    std::vector<PlatMode> modes;
    for (PlatSize s : sizes)
        for (int32_t bpp : PLAT_MODE_DEPTHS) modes.push_back({s.width, s.height, bpp});
    return modes;
}

// 6-bit colour-table value shown at the full 8-bit range (63 gives 255).
constexpr uint8_t plat_palette_8bit(uint8_t v6) {
    return uint8_t((v6 & 63) << 2 | (v6 & 63) >> 4);
}
