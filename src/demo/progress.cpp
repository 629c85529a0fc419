// The loading bars: each sets the blue byte across the top of its band, one twenty-fourth of
// the screen high, and presents the loading picture whenever it has grown by 4 points or
// reached the right edge.
#include "demo/progress.h"

#include <cmath>

#include "shell/raster_driver.h"

uint32_t* progress_picture = nullptr;
int32_t progress_bar_drawn = 0;
int32_t load_progress_bar_drawn = 0;

namespace {

void progress_draw(int32_t band, int32_t* drawn, float percent) {
    // Written as "not grown enough" so that a NaN never draws. The full bar always draws:
    // a bar last drawn at 97 to 99 would otherwise end short of the edge.
    const bool full = percent >= 100.0f && *drawn < 100;
    if (!(percent >= static_cast<float>(*drawn + 4)) && !full) return;
    // The decoder's reads may ask for more than the file holds: a bar never passes the
    // screen's right edge.
    if (percent > 100.0f) percent = 100.0f;
    *drawn = static_cast<int32_t>(percent);
    if (!progress_picture || !current_driver) return;  // nothing on screen yet (tools)

    const double f = percent / 100.0;
    // Columns 0, 1, ... while x < screen_width * f.
    int32_t columns = static_cast<int32_t>(std::ceil(screen_width * f));
    if (columns > screen_width) columns = screen_width;
    const int32_t band_height = screen_height / 24;
    for (int32_t y = band * band_height; y < (band + 1) * band_height; ++y) {
        uint32_t* row = progress_picture + static_cast<int64_t>(y) * screen_width;
        for (int32_t x = 0; x < columns; ++x) row[x] |= 0x000000FFu;  // blue byte only
    }
    current_driver->present(progress_picture);
}

}  // namespace

void progress_bar(float percent) { progress_draw(0, &progress_bar_drawn, percent); }

void load_progress_bar(float percent) { progress_draw(1, &load_progress_bar_drawn, percent); }
