// The demo script: what is loaded, in which order, and what each segment draws.
#pragma once
#include <cstdint>

#include "engine3d/scene.h"
#include "resources/image.h"

constexpr int32_t SCENE_COUNT = 6;
constexpr int32_t SEGMENT_COUNT = 5;

// Scenes in load order: 0 tun1 (wire), 1 natiobox, 2 trapp, 3 tun1 again (never drawn),
// 4 2rom, 5 tunnel.
extern Scene script_scenes[SCENE_COUNT];

// Every picture, resampled to the screen when loaded and kept for the whole run.
struct ScriptPictures {
    Image load;
    Image tn1bak, tn1for, natiobak, natiofor, trapbak, trapfor, tl2bak, tl2for;
    Image gr, lightpcx, vscrl, hscrl, uber, superman, n1234;
    Image virra1, virra2, virra3, theend;
};
extern ScriptPictures script_pictures;

// State that lives across the frames of one segment; reset when a segment begins.
struct SegmentState {
    int32_t segment_start;       // truncated demo_clock at the segment's start
    int32_t pulse_phase;         // segment 1: p
    int32_t fade_level;          // segment 1: h, as left by the latest frame with t < 512
    uint32_t* superman_pixels;   // segment 4: the scrolling picture's pixels as loaded
    int32_t flare_count;         // segment 5: n
    int32_t gr_level;            // segment 5: g
    bool gr_finished;            // segment 5: the gr picture has faded away
};
extern SegmentState segment_state;

// Makes a picture that is drawn as a whole frame exactly frame_image's size, repeating its
// last row and column where it falls short.
void picture_fit_screen(Image& picture);

// Scenes, textures and pictures after the music, with the loading bar; ends at 100.
void script_load();

// Segment k (1 to 5): set up its state at `segment_start` (demo ticks).
void segment_begin(int32_t k, int32_t segment_start);
// Ticks segment k runs for (its end test compares t with this, unsigned).
uint32_t segment_end(int32_t k);
// Whether segment k tests its end after each frame (1, 2) or before it (3, 4, 5).
bool segment_tests_end_after(int32_t k);
// Whether segment k clears the frame with the driver before drawing.
bool segment_clears_frame(int32_t k);
// Draws segment k's layers for time t into frame_image.
void segment_draw(int32_t k, int32_t t);
// End screen: the end picture over the cleared frame.
void end_screen_draw();

// The frame of a scene at tick t: t modulo last_frame, frame 0 when last_frame is 0 or
// negative (scene_last_frame).
float scene_frame_at(const Scene& scene, int32_t t);
