#include <algorithm>
#include <cstdio>

#include "demo/demo.h"
#include "demo/progress.h"
#include "demo/script.h"
#include "engine3d/load3ds.h"
#include "engine3d/raster.h"
#include "resources/blit.h"
#include "resources/memory.h"

Scene script_scenes[SCENE_COUNT];
ScriptPictures script_pictures;

namespace {

struct SceneLoad {
    const char* file;
    int32_t mode_bits;       // ORed into every material
    float load_progress;     // after the scene file
    float texture_progress;  // after its textures
};

constexpr SceneLoad SCENE_LOADS[SCENE_COUNT] = {
    {"data\\tun1.3ds", MODE_WIRE, 5, 25},     {"data\\natiobox.3ds", MODE_FLAT, 7, 30},
    {"data\\trapp.3ds", MODE_TEXTURE, 10, 40}, {"data\\tun1.3ds", MODE_WIRE, 13, 45},
    {"data\\2rom.3ds", MODE_TEXTURE, 16, 50},  {"data\\tunnel.3ds", MODE_TEXTURE, 20, 55},
};

struct PictureLoad {
    const char* file;
    Image ScriptPictures::*picture;
    int32_t design_width, design_height;
    float progress;
    bool whole_frame;  // copied over the whole frame, or the dissolve map of the negative
};

constexpr PictureLoad PICTURE_LOADS[] = {
    {"data\\tn1bak.pcx", &ScriptPictures::tn1bak, 640, 480, 60, true},
    {"data\\tn1for.pcx", &ScriptPictures::tn1for, 640, 480, 63, false},
    {"data\\natiobak.pcx", &ScriptPictures::natiobak, 640, 480, 67, true},
    {"data\\natiofor.pcx", &ScriptPictures::natiofor, 640, 480, 70, false},
    {"data\\trapbak.pcx", &ScriptPictures::trapbak, 640, 480, 72, true},
    {"data\\trapfor.pcx", &ScriptPictures::trapfor, 640, 480, 75, false},
    {"data\\tl2bak.pcx", &ScriptPictures::tl2bak, 640, 480, 78, false},
    {"data\\tl2for.pcx", &ScriptPictures::tl2for, 640, 480, 80, false},
    {"data\\gr.pcx", &ScriptPictures::gr, 640, 480, 83, false},
    {"data\\lightpcx.pcx", &ScriptPictures::lightpcx, 640, 480, 86, false},
    {"data\\vscrl.pcx", &ScriptPictures::vscrl, 640, 480, 88, false},
    {"data\\hscrl.pcx", &ScriptPictures::hscrl, 640, 480, 90, false},
    {"data\\uber.pcx", &ScriptPictures::uber, 320, 240, 95, true},
    {"data\\superman.pcx", &ScriptPictures::superman, 640, 480, 95, false},
    {"data\\1234.pcx", &ScriptPictures::n1234, 640, 480, 95, false},
    {"data\\virra1.pcx", &ScriptPictures::virra1, 640, 480, 95, false},
    {"data\\virra2.pcx", &ScriptPictures::virra2, 640, 480, 95, false},
    {"data\\virra3.pcx", &ScriptPictures::virra3, 640, 480, 95, false},
    {"data\\theend.pcx", &ScriptPictures::theend, 640, 480, 95, false},
};

// The object of scene 5 whose vertices are the flare positions; it draws no faces.
constexpr int32_t FLARE_SCENE = 4;
constexpr int32_t FLARE_OBJECT = 2;

}  // namespace

void picture_fit_screen(Image& picture) {
    const uint32_t width = frame_image.width, height = frame_image.height;
    if (picture.width == width && picture.height == height) return;
    // The scaling truncates its size, so at some screen sizes (a height of 1003, say) a
    // 640 x 480 picture comes out one row short; whole-frame copies would then read, and the
    // loading bars write, past its end.
    Image fitted = image_create(width, height);
    if (picture.width > 0 && picture.height > 0) {
        for (uint32_t y = 0; y < height; y++) {
            const uint32_t* row = picture.pixels + size_t(std::min(y, picture.height - 1)) * picture.width;
            for (uint32_t x = 0; x < width; x++) fitted.pixels[size_t(y) * width + x] = row[std::min(x, picture.width - 1)];
        }
    }
    mm_free(picture.pixel_block);
    picture = fitted;
}

void script_load() {
    for (int32_t i = 0; i < SCENE_COUNT; i++) {
        char path[256];
        std::snprintf(path, sizeof path, "%s", SCENE_LOADS[i].file);
        scene_load_3ds(path, &script_scenes[i]);
        load_progress_bar(SCENE_LOADS[i].load_progress);
    }
    for (int32_t i = 0; i < SCENE_COUNT; i++) {
        scene_load_textures(&script_scenes[i], "data\\");
        load_progress_bar(SCENE_LOADS[i].texture_progress);
    }
    // Only the vertices are wanted; a scene with fewer objects has no flares.
    if (script_scenes[FLARE_SCENE].object_count > FLARE_OBJECT)
        script_scenes[FLARE_SCENE].objects[FLARE_OBJECT].face_count = 0;

    for (const PictureLoad& load : PICTURE_LOADS) {
        Image& picture = script_pictures.*load.picture;
        picture = image_load_pcx(load.file);
        image_resample(picture, frame_image, load.design_width, load.design_height);
        if (load.whole_frame) picture_fit_screen(picture);
        load_progress_bar(load.progress);
    }

    for (int32_t i = 0; i < SCENE_COUNT; i++) {
        Scene& scene = script_scenes[i];
        for (int32_t m = 0; m < scene.material_count && m < MAX_MATERIALS; m++)
            scene.materials[m].mode |= SCENE_LOADS[i].mode_bits;
    }
    load_progress_bar(100);
}
