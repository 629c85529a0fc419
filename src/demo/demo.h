// The show: start-up, the loading screen, five timed segments and the end picture.
#pragma once
#include <cstdint>

#include "resources/image.h"

struct Music;

// A reading of demo_clock: ticks of 1/60 second since the music started.
using DemoTime = long double;

// Monotonic milliseconds when the song's first sample is heard: taken just before the music
// starts, plus the sound's output latency.
extern uint32_t demo_start_ms;
// That latency (0 without sound); until it has passed the clock reads 0.
extern uint32_t demo_sound_latency_ms;
// Wraps the frame buffer; every 2D operation of the script draws into it.
extern Image frame_image;
// Screen-size work picture holding the colour-inverted frame.
extern Image negative_image;
// The last frame of the previous segment, faded out at the start of the next.
extern Image previous_frame;
// Turn positions designed for 320 x 240 into screen pixels.
extern float design_scale_x, design_scale_y;

// The soundtrack, decoded during loading.
extern Music demo_music;

// Where the show is, for observers of presented frames (the capture, the tests):
// DEMO_LOADING, segment 1 to 5, DEMO_END_SCREEN, or DEMO_STOPPED outside demo_run.
constexpr int32_t DEMO_STOPPED = -1;
constexpr int32_t DEMO_LOADING = 0;
constexpr int32_t DEMO_END_SCREEN = 6;
extern int32_t demo_segment;
// The t of the frame being drawn in the current segment.
extern int32_t demo_segment_t;

// Runs the whole show; returns only after Escape.
void demo_run();
// Start-up and loading: the display, the sound kit, the pack, the loading screen, the
// soundtrack, the scenes and the pictures. Everything the segments draw exists afterwards.
void demo_load();
// Ticks of 1/60 second since demo_start_ms.
DemoTime demo_clock();
// Reads one waiting console key; S or s saves the frame buffer as "shoot.jpg".
void demo_screenshot_key();
// 1 once Escape was the last character typed into the window.
int escape_pressed();
