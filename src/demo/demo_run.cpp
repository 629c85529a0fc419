#include "demo/demo.h"

#include "demo/progress.h"
#include "demo/script.h"
#include "demo/stats.h"
#include "music/music.h"
#include "platform/platform.h"
#include "resources/blit.h"
#include "resources/pack.h"
#include "shell/raster_driver.h"
#include "shell/setup_dialog.h"

uint32_t demo_start_ms;
Image frame_image;
Image negative_image;
Image previous_frame;
float design_scale_x, design_scale_y;
Music demo_music;
int32_t demo_segment = DEMO_STOPPED;
int32_t demo_segment_t;

namespace {

uint32_t frame_bytes() { return uint32_t(screen_width) * uint32_t(screen_height) * 4; }

// The loading picture fills the screen; both progress bars draw into it.
void loading_screen_show() {
    Image& load = script_pictures.load;
    load = image_load_pcx("data\\load.pcx");
    image_resample(load, frame_image, 640, 480);
    picture_fit_screen(load);
    progress_picture = load.pixels;
    current_driver->present(progress_picture);
}

// One segment in the shape every segment shares. Returns false when Escape was pressed.
bool segment_run(int32_t k) {
    int32_t segment_start = int32_t(demo_clock());
    int32_t t = 0;
    segment_begin(k, segment_start);
    demo_segment = k;
    const uint32_t end = segment_end(k);
    const bool end_after = segment_tests_end_after(k);
    for (;;) {
        if (!end_after && !(uint32_t(t) < end)) break;
        if (escape_pressed()) return false;
        demo_screenshot_key();
        current_driver->clear_depth(nullptr);
        if (segment_clears_frame(k)) current_driver->clear_frame(nullptr);
        t = int32_t(demo_clock() - segment_start);
        demo_segment_t = t;
        segment_draw(k, t);
        current_driver->present(nullptr);
        stats_frame_shown();
        if (end_after && !(uint32_t(t) < end)) break;
    }
    return true;
}

void escape_path() {
    music_stop(&demo_music);
    sound_stop();
    current_driver->shutdown();
    demo_segment = DEMO_STOPPED;
}

}  // namespace

void demo_load() {
    current_driver = &raster32_driver;
    current_driver->init(0, 0);
    sound_start(1);
    pack_open("virr.dat");
    frame_image = image_wrap(uint32_t(screen_width), uint32_t(screen_height), current_driver->frame_buffer);
    jpeg_substitution = 1;

    // A second show in the same process (tools, tests) starts from empty records.
    demo_segment = DEMO_LOADING;
    demo_segment_t = 0;
    progress_bar_drawn = 0;
    load_progress_bar_drawn = 0;
    for (Scene& scene : script_scenes) scene = Scene{};
    script_pictures = ScriptPictures{};
    demo_music = Music{};

    loading_screen_show();
    music_progress = progress_bar;  // the decoder moves the loading bar
    music_load("music.mp3", &demo_music);
    negative_image = image_create(uint32_t(screen_width), uint32_t(screen_height));
    previous_frame = image_create(uint32_t(screen_width), uint32_t(screen_height));
    design_scale_x = float(frame_image.width) / 320.0f;
    design_scale_y = float(frame_image.height) / 240.0f;
    script_load();
    // The loading picture stays on screen until segment 1's first present; a screenshot
    // asked for during loading is taken then and must show it.
    pixels_copy(frame_image.pixels, progress_picture, frame_bytes());
}

void demo_run() {
    stats_begin(setup_start_us);
    demo_load();
    demo_start_ms = plat_clock_ms();
    music_play(&demo_music, MUSIC_RATE);
    // The clock starts when the song is heard, not when it is handed to the kit.
    demo_sound_latency_ms = uint32_t(music_latency_ms(&demo_music));
    demo_start_ms += demo_sound_latency_ms;
    pixels_fill(negative_image.pixels, 0, frame_bytes());

    for (int32_t k = 1; k <= SEGMENT_COUNT; k++) {
        if (!segment_run(k)) return escape_path();
        // The next segment fades this frame out; after the last there is nothing to fade.
        if (k < SEGMENT_COUNT) pixels_copy(previous_frame.pixels, frame_image.pixels, frame_bytes());
    }
    pixels_fill(previous_frame.pixels, 0, frame_bytes());
    music_stop(&demo_music);
    sound_stop();

    demo_segment = DEMO_END_SCREEN;
    for (;;) {
        if (escape_pressed()) return escape_path();
        // Before the clear: the screenshot is of the picture on screen.
        demo_screenshot_key();
        current_driver->clear_frame(nullptr);
        end_screen_draw();
        current_driver->present(nullptr);
        stats_frame_shown();
    }
}
