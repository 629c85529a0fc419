#include <algorithm>
#include <cmath>

#include "demo/demo.h"
#include "demo/script.h"
#include "engine3d/animate.h"
#include "engine3d/render.h"
#include "engine3d/render_project.h"
#include "resources/blit.h"
#include "shell/raster_driver.h"

SegmentState segment_state;

namespace {

constexpr double TWO_PI = 6.283185307179586;

// Scenes by their place in the script (indices into script_scenes).
constexpr int32_t SCENE_WIRE_TUNNEL = 0;  // segment 2
constexpr int32_t SCENE_BOX = 1;          // segment 1
constexpr int32_t SCENE_TRAPP = 2;        // segment 4
constexpr int32_t SCENE_ROOMS = 4;        // segment 5
constexpr int32_t SCENE_TUNNEL = 5;       // segment 3
constexpr int32_t FLARE_OBJECT = 2;       // in SCENE_ROOMS: its vertices place the flares

// The low 8 bits of a value truncated toward zero, as the levels of the blits take it.
uint8_t level_byte(double v) { return uint8_t(int32_t(v)); }

uint32_t frame_bytes() { return uint32_t(screen_width) * uint32_t(screen_height) * 4; }

void render_scene(int32_t index, int32_t t) {
    Scene& scene = script_scenes[index];
    scene_render(&scene, scene.cameras, scene_frame_at(scene, t), &frame_image);
}

int32_t design_x(float v) { return int32_t(design_scale_x * v); }
int32_t design_y(float v) { return int32_t(design_scale_y * v); }

// The negative of the frame laid over it at `level` (255: hardly visible, 0: fully).
void negative_over_frame(uint8_t level) {
    pixels_invert(frame_image.pixels, negative_image.pixels, uint32_t(screen_width) * uint32_t(screen_height));
    image_blit_fade(0, 0, level, negative_image, frame_image);
}

void segment1_draw(int32_t t) {
    const ScriptPictures& p = script_pictures;
    SegmentState& s = segment_state;
    pixels_copy(frame_image.pixels, p.natiobak.pixels, frame_bytes());
    render_scene(SCENE_BOX, t);
    if (t < 512) {
        s.fade_level = std::min(t / 2, 255);
        image_blit_fade(0, 0, uint8_t(255 - s.fade_level), p.natiofor, frame_image);
    } else {
        image_blit_keyed(0, 0, p.natiofor, frame_image);
    }
    if (t > 500 && t < 700) s.pulse_phase = t - s.fade_level;
    negative_over_frame(level_byte(std::cos(TWO_PI * s.pulse_phase / 127.0) * 127.0 + 127.0));
    if (t < 256) image_blit_fade_map(0, 0, t, negative_image, p.uber, frame_image);
}

void segment2_draw(int32_t t) {
    const ScriptPictures& p = script_pictures;
    uint32_t g = uint32_t(int32_t(std::sin(t / 25.0) * 20.0 + 200.0));
    wire_colour = g | g << 8 | g << 16;
    pixels_copy(frame_image.pixels, p.tn1bak.pixels, frame_bytes());
    render_scene(SCENE_WIRE_TUNNEL, t);
    image_blit_keyed(0, 0, p.tn1for, frame_image);
    if (t > 512 && t < 896)
        negative_over_frame(
            level_byte(std::cos(TWO_PI * (t - segment_state.segment_start) / 128.0) * 127.0 + 127.0));
    if (t < 128) image_blit_fade(0, 0, uint8_t(std::min(2 * t, 255)), previous_frame, frame_image);
}

void segment3_draw(int32_t t) {
    const ScriptPictures& p = script_pictures;
    render_scene(SCENE_TUNNEL, t);
    if (t < 128) image_blit_fade(0, 0, uint8_t(std::min(2 * t, 255)), previous_frame, frame_image);
    uint8_t level = level_byte(std::cos(t / 40.0) * 127.0 + 127.0);
    int32_t y = design_y(95);
    if (t > 0 && t < 512) image_blit_fade(0, y, level, p.virra1, frame_image);
    if (t > 512 && t < 1024) image_blit_fade(0, y, level, p.virra2, frame_image);
    if (t > 1024 && t < 1536) image_blit_fade(0, y, level, p.virra3, frame_image);
}

void segment4_draw(int32_t t) {
    ScriptPictures& p = script_pictures;
    pixels_copy(frame_image.pixels, p.trapbak.pixels, frame_bytes());
    render_scene(SCENE_TRAPP, t);
    image_blit_keyed(0, 0, p.trapfor, frame_image);
    if (t < 256) image_blit_fade(0, 0, uint8_t(std::min(t, 255)), previous_frame, frame_image);
    // Reading from a start that moves one pixel a tick scrolls the picture; it was made one
    // row shorter at the segment's start so the read stays inside it.
    if (p.superman.width > 0) p.superman.pixels = segment_state.superman_pixels + uint32_t(t) % p.superman.width;
    uint8_t a = level_byte(195.0 - std::sin(t / 23.0) * 60.0);
    image_blit_add(0, design_y(15), p.superman, frame_image, a, a, a);
    uint8_t b = level_byte(195.0 - std::cos(t / 43.0) * 60.0);
    image_blit_add(design_x(25), 0, p.n1234, frame_image, b, b, b);
}

// The flare sprites at the vertices of the hidden object, one more every 4 ticks.
void draw_flares(int32_t t) {
    const Scene& scene = script_scenes[SCENE_ROOMS];
    if (scene.object_count <= FLARE_OBJECT) return;
    const SceneObject& flares = scene.objects[FLARE_OBJECT];
    SegmentState& s = segment_state;
    if (s.flare_count < flares.vertex_count) s.flare_count = std::min(t / 4, flares.vertex_count);
    const Image& light = script_pictures.lightpcx;
    for (int32_t i = 0; i < s.flare_count; i++) {
        int32_t sx, sy;
        if (!point_project(flares.fill_vertices[i], &sx, &sy)) continue;
        if (!(sx > 10 && sx < screen_width - 10 && sy > 10 && sy < screen_height - 10)) continue;
        uint8_t c = level_byte(std::sin(t / 35.0 + i / 15.0) * 50.0 + 127.0);
        image_blit_add(sx - int32_t(light.width / 2), sy - int32_t(light.height / 2), light, frame_image, c, c, c);
    }
}

// The gr picture slides in from the top, stays, then fades out once.
void draw_gr(int32_t t) {
    const Image& gr = script_pictures.gr;
    SegmentState& s = segment_state;
    if (s.gr_finished) return;
    int32_t x = screen_width - int32_t(gr.width);
    if (t < 255) {
        image_blit_keyed(x, std::min(t - int32_t(gr.height), 0), gr, frame_image);
    } else if (t >= 256 && t <= 510) {
        image_blit_keyed(x, 0, gr, frame_image);
    } else if (t >= 511) {
        s.gr_level = t - 512;
        if (s.gr_level > 255) {
            s.gr_level = 255;
            s.gr_finished = true;
        }
        image_blit_fade(x, 0, uint8_t(s.gr_level), gr, frame_image);
    }
}

void segment5_draw(int32_t t) {
    const Scene& scene = script_scenes[SCENE_ROOMS];
    pixels_fill(frame_image.pixels, 0, frame_bytes());
    // The scene follows a fresh clock reading, the other layers the frame's t.
    render_scene(SCENE_ROOMS, int32_t(demo_clock() - segment_state.segment_start));
    draw_flares(t);
    draw_gr(t);
    // In 64 bits: a damaged scene's last_frame would overflow the doubling.
    int64_t twice_last = 2 * int64_t(scene_last_frame(&scene));
    if (t > twice_last)
        image_blit_fade(design_x(60), design_y(80), uint8_t(t - twice_last), script_pictures.theend, frame_image);
}

}  // namespace

float scene_frame_at(const Scene& scene, int32_t t) {
    // A scene without keyframes has last_frame 0: it stays at its first frame.
    const int32_t last = scene_last_frame(&scene);
    if (last == 0) return 0.0f;
    return float(uint32_t(t) % uint32_t(last));
}

void segment_begin(int32_t k, int32_t segment_start) {
    segment_state = SegmentState{};
    segment_state.segment_start = segment_start;
    if (k == 4) {
        Image& superman = script_pictures.superman;
        segment_state.superman_pixels = superman.pixels;
        if (superman.height > 0) superman.height -= 1;
    }
}

uint32_t segment_end(int32_t k) {
    switch (k) {
    case 1: return 2000;
    case 2: return 1500;
    // A scene shorter than 5 frames ends its segment at once instead of never.
    case 3: return uint32_t(std::max(scene_last_frame(&script_scenes[SCENE_TUNNEL]) - 5, 0));
    case 4: return uint32_t(scene_last_frame(&script_scenes[SCENE_TRAPP]));
    // Unsigned sum: a last_frame near the top of its range wraps instead of overflowing.
    case 5: return uint32_t(scene_last_frame(&script_scenes[SCENE_ROOMS])) + 127u;
    }
    return 0;
}

bool segment_tests_end_after(int32_t k) { return k <= 2; }
bool segment_clears_frame(int32_t k) { return k == 3; }

void segment_draw(int32_t k, int32_t t) {
    switch (k) {
    case 1: segment1_draw(t); break;
    case 2: segment2_draw(t); break;
    case 3: segment3_draw(t); break;
    case 4: segment4_draw(t); break;
    case 5: segment5_draw(t); break;
    }
}

void end_screen_draw() {
    image_blit_keyed(design_x(60), design_y(80), script_pictures.theend, frame_image);
}
