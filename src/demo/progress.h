// The two loading bars, drawn into the loading picture's top bands (blue byte only) and
// presented each time a bar has grown by at least 4 points, and once more when it is full.
#pragma once
#include <cstdint>

extern uint32_t* progress_picture;       // screen_width x screen_height, set before the first bar
extern int32_t progress_bar_drawn;       // percentage at which band 0 was last drawn
extern int32_t load_progress_bar_drawn;  // the same for band 1

void progress_bar(float percent);       // soundtrack decoding, band 0
void load_progress_bar(float percent);  // scenes, textures and pictures, band 1
