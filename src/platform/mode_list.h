// The mode list both layers offer: the desktop's own sizes plus the classic ones, each at
// 8, 16, 24 and 32 bits, sizes ascending. Every size is drawn into a scaled window, so the
// list does not depend on what the monitor can switch to. A desktop wider than 4:3 also
// gets the 4:3 size of its full height, so the 4:3 artwork can fill the screen unstretched.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/platform.h"

struct PlatSize {
    int32_t width, height;
};

constexpr PlatSize PLAT_CLASSIC_SIZES[] = {{320, 240}, {400, 300}, {512, 384},
                                           {640, 480}, {800, 600}, {1024, 768}};
constexpr int32_t PLAT_MODE_DEPTHS[] = {8, 16, 24, 32};

// The 4:3 size of the desktop's full height (its width even), or 0 x 0 when that is not
// narrower than the desktop.
constexpr PlatSize plat_four_three_of(PlatSize desktop) {
    int32_t width = int32_t(int64_t(desktop.height) * 4 / 3) & ~1;
    if (desktop.height <= 0 || width <= 0 || width >= desktop.width) return {0, 0};
    return {width, desktop.height};
}

// `desktop_sizes`: the sizes the desktop offers; `desktop`: the one it has now; `capacity`:
// the most modes the caller can take. A monitor that reports many sizes would overflow the
// table, and cutting its end would lose the large sizes the list is there for. So whole sizes
// are thinned instead, evenly from the middle of the list: the classic sizes, the desktop's
// own size, its 4:3 size and the largest size always stay.
inline std::vector<PlatMode> plat_mode_list_build(const std::vector<PlatSize>& desktop_sizes,
                                                  PlatSize desktop = {0, 0},
                                                  int32_t capacity = INT32_MAX) {
    std::vector<PlatSize> sizes(std::begin(PLAT_CLASSIC_SIZES), std::end(PLAT_CLASSIC_SIZES));
    for (PlatSize s : desktop_sizes)
        if (s.width > 0 && s.height > 0) sizes.push_back(s);
    PlatSize four_three = plat_four_three_of(desktop);
    if (four_three.width > 0) sizes.push_back(four_three);
    auto less = [](PlatSize a, PlatSize b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    };
    auto same = [](PlatSize a, PlatSize b) { return a.width == b.width && a.height == b.height; };
    std::sort(sizes.begin(), sizes.end(), less);
    sizes.erase(std::unique(sizes.begin(), sizes.end(), same), sizes.end());

    const size_t limit = capacity > 0 ? size_t(capacity) : 0;
    const size_t room = limit / std::size(PLAT_MODE_DEPTHS);
    if (sizes.size() > room) {
        std::vector<bool> keep(sizes.size(), false);
        keep.back() = true;
        for (size_t i = 0; i < sizes.size(); i++) {
            for (PlatSize c : PLAT_CLASSIC_SIZES) keep[i] = keep[i] || same(sizes[i], c);
            keep[i] = keep[i] || same(sizes[i], desktop) || same(sizes[i], four_three);
        }
        std::vector<size_t> others;
        for (size_t i = 0; i < sizes.size(); i++)
            if (!keep[i]) others.push_back(i);
        const size_t kept = sizes.size() - others.size();
        const size_t free = room > kept ? room - kept : 0;
        // The centre of each of `free` equal stretches of the others.
        for (size_t j = 0; j < free; j++)
            keep[others[(2 * j + 1) * others.size() / (2 * free)]] = true;
        std::vector<PlatSize> thinned;
        for (size_t i = 0; i < sizes.size(); i++)
            if (keep[i]) thinned.push_back(sizes[i]);
        sizes = thinned;
    }

    std::vector<PlatMode> modes;
    for (PlatSize s : sizes)
        for (int32_t bpp : PLAT_MODE_DEPTHS) modes.push_back({s.width, s.height, bpp});
    // Only when the kept sizes alone are too many (a caller with almost no room).
    if (modes.size() > limit) modes.resize(limit);
    return modes;
}

// 6-bit colour-table value shown at the full 8-bit range (63 gives 255).
constexpr uint8_t plat_palette_8bit(uint8_t v6) {
    return uint8_t((v6 & 63) << 2 | (v6 & 63) >> 4);
}
