#include "demo/demo.h"
#include "platform/platform.h"
#include "resources/screenshot.h"
#include "shell/raster_driver.h"
#include "shell/shell.h"

uint32_t demo_sound_latency_ms;

DemoTime demo_clock() {
    const uint32_t now = plat_clock_ms();
    // The first sample is still on its way to the speaker: the pictures wait for it.
    const uint32_t ahead = demo_start_ms - now;
    if (ahead != 0 && ahead <= demo_sound_latency_ms) return 0;
    // Unsigned difference: stays right when the millisecond counter wraps.
    uint32_t elapsed = now - demo_start_ms;
    return DemoTime(elapsed) / 1000.0L * 60.0L;
}

int escape_pressed() { return (last_key_char & 0xFF) == 27 ? 1 : 0; }

void demo_screenshot_key() {
    if (!plat_kbhit()) return;
    int key = plat_getch();
    if (key == 'S' || key == 's')
        jpeg_save("shoot.jpg", screen_width, screen_height, current_driver->frame_buffer, 100);
}
