#include "demo/demo.h"

#include "music/music.h"
#include "resources/pack.h"
#include "shell/raster_driver.h"

uint32_t demo_start_ms;
Image frame_image;
Image negative_image;
Image previous_frame;
float design_scale_x, design_scale_y;

void demo_run() {
    current_driver = &raster32_driver;
    current_driver->init(0, 0);
    sound_start(1);
    pack_open("virr.dat");
    frame_image = image_wrap(uint32_t(screen_width), uint32_t(screen_height), current_driver->frame_buffer);
}
