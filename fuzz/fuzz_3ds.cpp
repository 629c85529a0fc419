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
#include "support/render_target.h"

namespace {

constexpr int32_t WIDTH = 96, HEIGHT = 64;
Scene scene;
std::vector<uint32_t> texture(TEXTURE_PIXELS);
RenderTarget* target;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    resources_exit_hook = throw_process_end;
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    for (int32_t i = 0; i < TEXTURE_PIXELS; ++i) texture[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    target = new RenderTarget(WIDTH, HEIGHT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::memset(&scene, 0, sizeof scene);
    const int32_t mark = mm_table.entry_count;
    try {
        if (scene_read_3ds(data, size, &scene).status == Load3dsStatus::ok && scene.objects) {
            // The modes the demo uses, one chosen per material from the input's last byte.
            static const int32_t modes[] = {MODE_TEXTURE, MODE_FLAT,  MODE_WIRE, MODE_WIRE_ADD | MODE_FLAT,
                                            MODE_TRANSPARENT | MODE_TEXTURE, 0, MODE_COLOUR, MODE_TEXTURE_ADD};
            const uint8_t pick = size ? data[size - 1] : 0;
            for (int32_t i = 0; i < MAX_MATERIALS; ++i) {
                scene.materials[i].mode |= modes[(pick + i) & 7];
                scene.materials[i].texture = texture.data();
            }
            wire_colour = 0xC0C0C0;
            const float frames[] = {float(scene.first_frame), float(scene.last_frame) * 0.5f + 0.25f,
                                    float(scene.last_frame), float(scene.last_frame) + 7.0f};
            for (float frame : frames) {
                target->clear_depth();
                scene_render(&scene, scene.camera_count > 0 ? scene.cameras : nullptr, frame, &target->image);
            }
        }
    } catch (const ProcessEnd&) {
    }
    release_since(mark);
    return 0;
}
