// Test helper on the real window layer: opens a 64 x 48 window at the desktop's depth (or,
// with the arguments "fullscreen BPP [WxH]", 320 x 240 or W x H full screen at that depth of
// the mode list), presents four known colours until Escape is typed into it (then exits 0), or gives up
// after twenty seconds (status 2). Prints "ready" once the first frame is shown.
// With the arguments "hold FILE" it shows one frame windowed, then takes no event until FILE
// exists, so that the test can queue input; then Escape must come within twenty events
// (status 0), not behind a longer queue (status 3).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "shell/display.h"
#include "shell/raster_driver.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    bool fullscreen = argc > 2 && std::string(argv[1]) == "fullscreen";
    const char* hold_file = argc > 2 && std::string(argv[1]) == "hold" ? argv[2] : nullptr;
    int32_t depth = fullscreen ? std::atoi(argv[2]) : 0;
    int32_t width = 320, height = 240;
    if (fullscreen && argc > 3) std::sscanf(argv[3], "%dx%d", &width, &height);
    app_title = "VIRRASTEL BY Quelmora 1099";
    display_create();
    windowed_mode = fullscreen ? 0 : 1;
    current_driver = &raster32_driver;
    if (fullscreen) {
        for (int32_t i = 0; i < mode_count; i++)
            if (mode_table[i].width == width && mode_table[i].height == height && mode_table[i].bpp == depth)
                selected_mode = i;
        current_driver->init(width, height);
    } else {
        current_driver->init(64, 48);
    }
    // Quadrants: colours whose every bit counts, so a lossy path shows.
    const uint32_t colours[4] = {0x00A5C3E7, 0x00123456, 0x00FF0000, 0x0001FE80};
    for (int y = 0; y < screen_height; y++)
        for (int x = 0; x < screen_width; x++)
            current_driver->frame_buffer[y * screen_width + x] =
                colours[(y >= screen_height / 2) * 2 + (x >= screen_width / 2)];
    std::printf("bpp %d\n", int(screen_bpp));
    bool announced = false;
    uint32_t start = plat_clock_ms();
    while (last_key_char != 27) {
        current_driver->present(nullptr);
        if (!announced) {
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        }
        if (plat_clock_ms() - start > 20000) return 2;
        if (hold_file) {
            struct stat info;
            while (stat(hold_file, &info) != 0) {
                if (plat_clock_ms() - start > 20000) return 2;
                usleep(10000);
            }
            // Count what stands in front of Escape: window events (shown, exposed, focus,
            // pointer entering) may, a stream of pointer motion must not.
            for (int events = 1; plat_clock_ms() - start <= 20000;) {
                PlatEvent event;
                if (!plat_poll_event(&event)) {
                    usleep(1000);
                    continue;
                }
                if (event.kind == PLAT_EVENT_CHAR && event.ch != 27) std::printf("char %d\n", event.ch);
                if (event.kind == PLAT_EVENT_CHAR && event.ch == 27) {
                    std::printf("escape after %d events\n", events);
                    return events <= 20 ? 0 : 3;
                }
                events++;
            }
            return 2;
        }
        poll_messages();
        usleep(10000);  // the machine is shared; a hundred frames a second is plenty
    }
    current_driver->shutdown();
    display_shutdown();
    return 0;
}
