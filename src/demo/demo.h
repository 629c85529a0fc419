// The show: start-up, the loading screen, five timed segments and the end picture.
#pragma once
#include <cstdint>

#include "resources/image.h"

// A reading of demo_clock: ticks of 1/60 second since the music started.
using DemoTime = long double;

// Monotonic milliseconds taken just before the music starts.
extern uint32_t demo_start_ms;
// Wraps the frame buffer; every 2D operation of the script draws into it.
extern Image frame_image;
// Screen-size work picture holding the colour-inverted frame.
extern Image negative_image;
// The last frame of the previous segment, faded out at the start of the next.
extern Image previous_frame;
// Turn positions designed for 320 x 240 into screen pixels.
extern float design_scale_x, design_scale_y;

// Runs the whole show; returns only after Escape.
void demo_run();
// Ticks of 1/60 second since demo_start_ms.
DemoTime demo_clock();
// 1 once Escape was the last character typed into the window.
int escape_pressed();
