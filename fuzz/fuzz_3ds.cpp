// Any bytes as a .3ds scene: loading refuses or succeeds, and a loaded scene renders a
// few frames in every kind of shading mode without a crash or a write outside the target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine3d/load3ds.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "resources/image.h"
#include "fuzz_support.h"
#include "resources/memory.h"
#include "shell/raster_driver.h"

namespace {

constexpr int32_t WIDTH = 96, HEIGHT = 64;
Scene scene;
std::vector<uint32_t> pixels(WIDTH * HEIGHT), texture(TEXTURE_PIXELS);
std::vector<float> depth(WIDTH * HEIGHT);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    resources_exit_hook = throw_process_end;
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    for (int32_t i = 0; i < TEXTURE_PIXELS; ++i) texture[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    screen_width = WIDTH;
    screen_height = HEIGHT;
    current_driver = &raster32_driver;
    raster32_driver.frame_buffer = pixels.data();
    raster32_driver.depth_buffer = depth.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::memset(&scene, 0, sizeof scene);
    const int32_t mark = mm_table.entry_count;
    try {
        if (scene_read_3ds(data, size, &scene).status == Load3dsStatus::ok && scene.objects) {
            // The modes the demo uses, one chosen per material from the input's last byte.
            static const int32_t modes[] = {0x01, 0x02, 0x10, 0x82, 0x41, 0x00, 0x24, 0x09};
            const uint8_t pick = size ? data[size - 1] : 0;
            for (int32_t i = 0; i < MAX_MATERIALS; ++i) {
                scene.materials[i].mode |= modes[(pick + i) & 7];
                scene.materials[i].texture = texture.data();
            }
            Image target = image_wrap(WIDTH, HEIGHT, pixels.data());
            wire_colour = 0xC0C0C0;
            const float frames[] = {float(scene.first_frame), float(scene.last_frame) * 0.5f + 0.25f,
                                    float(scene.last_frame), float(scene.last_frame) + 7.0f};
            for (float frame : frames) {
                std::fill(depth.begin(), depth.end(), 0.0f);
                scene_render(&scene, scene.camera_count > 0 ? scene.cameras : nullptr, frame, &target);
            }
        }
    } catch (const ProcessEnd&) {
    }
    release_since(mark);
    return 0;
}
