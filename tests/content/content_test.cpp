// The generated data, read back the way the show reads it: through virr.dat with the
// program's own loaders. Checks what the script relies on: names, picture sizes and colour
// keys, scene lengths in whole bars of the soundtrack, the flare object of the fifth
// scene, textures resolving, the soundtrack's format and length, and that every scene draws
// something at the frames the show uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "demo/progress.h"
#include "engine3d/load3ds.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "music/music.h"
#include "platform/headless/headless.h"
#include "platform/headless/sound_kit_headless.h"
#include "resources/image.h"
#include "resources/pack.h"
#include "shell/raster_driver.h"
#include "support/render_target.h"
#include "support/scratch.h"

namespace {

// One bar of the soundtrack (144 beats per minute, 4/4) in ticks of 1/60 s.
constexpr int32_t BAR = 100;

struct SceneUse {
    const char* file;
    int32_t mode_bits;  // what the script ORs into every material
    int32_t segment_ticks_from_last_frame;  // segment length = last_frame + this (0: fixed)
    int32_t fixed_segment;                  // segment length when it does not follow the scene
};
// The five files (tun1 is loaded twice by the show) and how each segment times itself.
const SceneUse SCENES[] = {
    {"data\\natiobox.3ds", 0x02, 0, 2000},
    {"data\\tun1.3ds", 0x10, 0, 1500},
    {"data\\tunnel.3ds", 0x01, -5, 0},
    {"data\\trapp.3ds", 0x01, 0, 0},
    {"data\\2rom.3ds", 0x01, 127, 0},
};

struct PictureUse {
    const char* file;
    uint32_t width, height;  // 0: any size
    char kind;  // 'b' background (whole), 'k' pasted with colour key 0, 'l' light, added
};
const PictureUse PICTURES[] = {
    {"data\\load.pcx", 640, 480, 'b'},    {"data\\tn1bak.pcx", 640, 480, 'b'},  {"data\\tn1for.pcx", 0, 0, 'k'},
    {"data\\natiobak.pcx", 640, 480, 'b'}, {"data\\natiofor.pcx", 0, 0, 'k'},    {"data\\trapbak.pcx", 640, 480, 'b'},
    {"data\\trapfor.pcx", 0, 0, 'k'},       {"data\\tl2bak.pcx", 0, 0, 'b'},     {"data\\tl2for.pcx", 0, 0, 'k'},
    {"data\\gr.pcx", 0, 0, 'k'},            {"data\\lightpcx.pcx", 0, 0, 'l'},    {"data\\vscrl.pcx", 0, 0, 'k'},
    {"data\\hscrl.pcx", 0, 0, 'l'},         {"data\\uber.pcx", 320, 240, 'b'},   {"data\\superman.pcx", 0, 0, 'l'},
    {"data\\1234.pcx", 0, 0, 'l'},          {"data\\virra1.pcx", 0, 0, 'k'},      {"data\\virra2.pcx", 0, 0, 'k'},
    {"data\\virra3.pcx", 0, 0, 'k'},        {"data\\theend.pcx", 0, 0, 'k'},
};

void no_present(const uint32_t*) {}

class Content : public testing::Test {
protected:
    static void SetUpTestSuite() {
        headless_reset();
        pack_open(VIRR_PACK_PATH);
        jpeg_substitution = 1;
    }
    // Loads a scene the way the script does, with its mode bits and its textures.
    static std::unique_ptr<Scene> load(const SceneUse& use) {
        auto scene = std::make_unique<Scene>();
        std::memset(scene.get(), 0, sizeof(Scene));
        char name[256];
        std::snprintf(name, sizeof name, "%s", use.file);
        scene_load_3ds(name, scene.get());
        current_driver = &raster32_driver;
        scene_load_textures(scene.get(), "data\\");
        for (int32_t i = 0; i < scene->material_count; i++) scene->materials[i].mode |= use.mode_bits;
        return scene;
    }
};

bool file_in_pack(const std::string& name) {
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    VFile* f = vfile_open(buffer.data());
    bool found = f->stream != nullptr;
    vfile_close(f);
    return found;
}

// The name the texture loader ends up opening for a material's file: the ending lower-cased,
// then gif/tga/tif/png read as jpg.
std::string texture_name(const char* texture_file) {
    std::string name = std::string("data\\") + texture_file;
    for (size_t i = name.size() - 3; i < name.size(); i++)
        if (name[i] >= 'A' && name[i] <= 'Z') name[i] = char(name[i] + 32);
    std::string ending = name.substr(name.size() - 3);
    if (ending == "gif" || ending == "tga" || ending == "tif" || ending == "png") name.replace(name.size() - 3, 3, "jpg");
    return name;
}

TEST_F(Content, EveryPictureHasItsSizeAndForegroundsKeepColourZeroWhereTheSceneShows) {
    for (const PictureUse& p : PICTURES) {
        SCOPED_TRACE(p.file);
        char name[256];
        std::snprintf(name, sizeof name, "%s", p.file);
        Image image = image_load_pcx(name);
        if (p.width) {
            EXPECT_EQ(image.width, p.width);
            EXPECT_EQ(image.height, p.height);
        }
        EXPECT_EQ(image.width % 2, 0u);  // odd widths read differently by the two PCX loaders
        size_t pixels = size_t(image.width) * image.height, zero = 0;
        for (size_t i = 0; i < pixels; i++) zero += image.pixels[i] == 0;
        EXPECT_LT(zero, pixels) << "blank picture";
        if (p.kind == 'k') {
            EXPECT_GT(zero, pixels / 50) << "a pasted picture needs colour 0 around its shapes";
        }
        if (p.kind == 'b') {
            EXPECT_LT(zero, pixels / 50) << "a background should not have holes";
        }
    }
}

TEST_F(Content, ForegroundsLeaveTheMiddleOpenAndTheLoadingBarsHaveADarkBand) {
    for (const char* file : {"data\\natiofor.pcx", "data\\tn1for.pcx", "data\\trapfor.pcx"}) {
        char name[256];
        std::snprintf(name, sizeof name, "%s", file);
        Image image = image_load_pcx(name);
        EXPECT_EQ(image.pixels[240 * image.width + 320], 0u) << file;
    }
    // The two bars set the blue byte of rows 0 to 39 (of 480): that band must be dark for
    // them to show.
    char load_name[] = "data\\load.pcx";
    Image load = image_load_pcx(load_name);
    for (uint32_t y = 0; y < 40; y++)
        for (uint32_t x = 0; x < 640; x += 7) ASSERT_LT(load.pixels[y * 640 + x] & 0xFF, 64u) << x << "," << y;
    // The flare is a soft round light: bright in the middle, nothing at its border.
    char flare_name[] = "data\\lightpcx.pcx";
    Image flare = image_load_pcx(flare_name);
    EXPECT_GT(flare.pixels[(flare.height / 2) * flare.width + flare.width / 2] & 0xFF, 200u);
    EXPECT_EQ(flare.pixels[0], 0u);
    EXPECT_EQ(flare.pixels[flare.width * flare.height - 1], 0u);
}

TEST_F(Content, ScenesHaveCamerasLightsAndLengthsInWholeBars) {
    for (const SceneUse& use : SCENES) {
        SCOPED_TRACE(use.file);
        std::unique_ptr<Scene> scene = load(use);
        ASSERT_GT(scene->last_frame, 0);
        int32_t segment = use.fixed_segment ? use.fixed_segment : scene->last_frame + use.segment_ticks_from_last_frame;
        EXPECT_EQ(segment % BAR, 0) << "segment of " << segment << " ticks";
        if (use.fixed_segment) {
            EXPECT_GE(scene->last_frame, use.fixed_segment) << "the scene would jump back inside its segment";
        }
        ASSERT_GE(scene->camera_count, 1);
        const Camera& cam = scene->cameras[0];
        EXPECT_TRUE(cam.position_track && cam.target_track && cam.fov_track && cam.roll_track);
        ASSERT_GE(scene->light_count, 1);
        EXPECT_TRUE(scene->lights[0].position_track && scene->lights[0].colour_track);
        EXPECT_LE(scene->lights[0].colour.x, 1.0f) << "grey levels above 255 spill into the other channels";
        int32_t roots = 0, objects_in_tree = 0;
        for (int32_t i = 0; i < scene->object_count; i++) {
            const SceneObject& o = scene->objects[i];
            objects_in_tree += o.parent_id == -1 || o.parent;
            roots += o.parent_id == -1;
        }
        EXPECT_EQ(objects_in_tree, scene->object_count) << "an object the keyframer does not name is never drawn";
        EXPECT_GT(roots, 0);
    }
}

TEST_F(Content, TheScenesCoverWhatTheEngineReads) {
    bool tcb = false, ease = false, dummy = false, pivot_hinge = false, unmapped = false, mapped = false;
    for (const SceneUse& use : SCENES) {
        std::unique_ptr<Scene> scene = load(use);
        for (int32_t i = 0; i < scene->object_count; i++) {
            const SceneObject& o = scene->objects[i];
            dummy |= o.is_dummy != 0;
            for (const VectorKey* track : {o.position_track, o.scale_track})
                for (const VectorKey* k = track; k; k = k->next) {
                    tcb |= k->tension != 0 && k->continuity != 0 && k->bias != 0;
                    ease |= k->ease_to != 0 || k->ease_from != 0;
                }
            if (o.is_dummy || o.vertex_count == 0) continue;
            (o.has_mapping ? mapped : unmapped) = true;
            // A blade is modelled round its middle with its pivot at the hinge: after the
            // pivot is taken off, the hinge end sits at x = 0.
            if (std::strncmp(o.name, "BLADE", 5) == 0) pivot_hinge |= std::fabs(o.box_corners[0].x) < 0.01f;
        }
        // The cube is stored under a turned mesh matrix; read back it is centred again.
        if (use.file == SCENES[0].file)
            for (int32_t i = 0; i < scene->object_count; i++)
                if (!std::strcmp(scene->objects[i].name, "CUBE")) {
                    const Vector3* c = scene->objects[i].box_corners;
                    EXPECT_NEAR(c[0].x, -51.0f, 0.05f);
                    EXPECT_NEAR(c[7].x, 51.0f, 0.05f);
                    EXPECT_NEAR(c[0].y, -51.0f, 0.05f);
                    EXPECT_NEAR(c[7].z, 51.0f, 0.05f);
                }
    }
    EXPECT_TRUE(tcb);
    EXPECT_TRUE(ease);
    EXPECT_TRUE(dummy);
    EXPECT_TRUE(pivot_hinge);
    EXPECT_TRUE(mapped);
    EXPECT_TRUE(unmapped);
}

TEST_F(Content, TheFifthSceneCarriesTheFlaresAtObjectTwoAndTheTitlesFitTheThirdSegment) {
    std::unique_ptr<Scene> rooms = load(SCENES[4]);
    ASSERT_GT(rooms->object_count, 2);
    const SceneObject& flares = rooms->objects[2];
    EXPECT_FALSE(flares.is_dummy);
    EXPECT_GE(flares.vertex_count, 30);
    EXPECT_LE(flares.vertex_count, 200);
    // Long enough for the flares to come in one by one (one per 4 ticks) and for the
    // top-right picture to slide in, hold and fade (by tick 767).
    EXPECT_GE(rooms->last_frame, 800);
    EXPECT_GE(rooms->last_frame + 127, 4 * flares.vertex_count);
    std::unique_ptr<Scene> tunnel = load(SCENES[2]);
    EXPECT_GE(tunnel->last_frame, 1545) << "the third title shows until tick 1536";
}

// The script projects the flare points without looking at their depth: a point behind the
// camera would come out mirrored on the screen. Every point must stay in front of the camera
// for the whole segment (the scene loops once inside it).
TEST_F(Content, TheFlaresStayInFrontOfTheCameraThroughTheFifthSegment) {
    RenderTarget target(160, 120);
    std::unique_ptr<Scene> rooms = load(SCENES[4]);
    SceneObject& flares = rooms->objects[2];
    flares.face_count = 0;
    for (int32_t t = 0; t < rooms->last_frame + 127; t += 7) {
        target.clear_depth();
        scene_render(rooms.get(), rooms->cameras, float(uint32_t(t) % uint32_t(rooms->last_frame)), &target.image);
        for (int32_t i = 0; i < flares.vertex_count; i++) ASSERT_GT(flares.fill_vertices[i].z, 1.0f) << "t " << t << ", point " << i;
    }
}

TEST_F(Content, EveryTextureResolvesAndTwoMaterialsShareOne) {
    bool shared = false, upper_case = false, substituted = false;
    for (const SceneUse& use : SCENES) {
        std::unique_ptr<Scene> scene = load(use);
        for (int32_t i = 0; i < scene->material_count; i++) {
            const Material& m = scene->materials[i];
            if (!m.texture_file[0]) continue;
            SCOPED_TRACE(m.texture_file);
            std::string name = texture_name(m.texture_file);
            EXPECT_TRUE(file_in_pack(name)) << name;
            ASSERT_NE(m.texture, nullptr);
            EXPECT_TRUE(std::any_of(m.texture, m.texture + 65536, [](uint32_t p) { return p != 0; }));
            std::string file = m.texture_file;
            upper_case |= std::any_of(file.begin(), file.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
            substituted |= file.ends_with(".gif") || file.ends_with(".tga");
            for (int32_t j = 0; j < i; j++) shared |= !std::strcmp(scene->materials[j].texture_file, m.texture_file);
        }
    }
    EXPECT_TRUE(shared);
    EXPECT_TRUE(upper_case);
    EXPECT_TRUE(substituted);
}

TEST_F(Content, EveryTextureFileFitsTheTextureLoaderAndOneIsScaled) {
    bool scaled = false;
    for (const char* file : {"data\\tunwall.jpg", "data\\tunring.pcx", "data\\stone.pcx", "data\\wood.jpg", "data\\banner.jpg",
                             "data\\roomwall.pcx", "data\\floor.jpg", "data\\sky.jpg", "data\\chrome.jpg", "data\\lamp.jpg"}) {
        std::vector<uint32_t> staging(262144);
        char name[256];
        std::snprintf(name, sizeof name, "%s", file);
        image_load_pixels(name, staging.data(), uint32_t(staging.size()));
        EXPECT_LE(uint64_t(last_image_width) * last_image_height, staging.size()) << file;
        scaled |= last_image_width != 256 || last_image_height != 256;
    }
    EXPECT_TRUE(scaled);
}

TEST_F(Content, EverySceneDrawsAtTheFramesTheShowUses) {
    RenderTarget target(160, 120);
    wire_colour = 0xC8C8C8;
    for (const SceneUse& use : SCENES) {
        std::unique_ptr<Scene> scene = load(use);
        if (use.file == SCENES[4].file) scene->objects[2].face_count = 0;  // as the script does
        for (float frame : {0.0f, float(scene->last_frame) * 0.37f, float(scene->last_frame - 1)}) {
            target.clear();
            scene_render(scene.get(), scene->cameras, frame, &target.image);
            size_t lit = size_t(std::count_if(target.pixels.begin(), target.pixels.end(), [](uint32_t p) { return p != 0; }));
            // Wire edges cover little of the frame; filled scenes most of it, except the
            // staircase while its steps are still flying in from below.
            size_t floor = use.mode_bits == 0x10 ? target.pixels.size() / 50 : target.pixels.size() / 30;
            EXPECT_GT(lit, floor) << use.file << " at frame " << frame;
        }
    }
}

TEST_F(Content, TheSoundtrackIs44100HzStereoAndOutlastsTheShow) {
    std::vector<uint32_t> picture(64 * 48);
    screen_width = 64;
    screen_height = 48;
    progress_picture = picture.data();
    static RasterDriver quiet;
    quiet = raster32_driver;
    quiet.present = no_present;
    current_driver = &quiet;
    headless_sound_reset();
    sound_start(1);
    Music music{};
    music_load("music.mp3", &music);
    EXPECT_EQ(music.rate, 44100);
    // Stereo, 16-bit: 4 bytes a frame. The show: 20 + 15 + 16 + 16 + 14 bars of 100 ticks.
    const double show_seconds = 8100.0 / 60.0;
    const double seconds = double(music.pcm_length) / 4.0 / 44100.0;
    EXPECT_GT(seconds, show_seconds + 2.0);
    EXPECT_LT(seconds, show_seconds + 15.0);
    EXPECT_EQ(music.pcm_length % 4, 0);
    // Both ears carry sound, and not the same sound everywhere (a real stereo mix).
    const int16_t* pcm = reinterpret_cast<const int16_t*>(music.pcm);
    size_t frames = size_t(music.pcm_length) / 4, differ = 0, loud = 0;
    for (size_t i = 0; i < frames; i += 97) {
        differ += pcm[2 * i] != pcm[2 * i + 1];
        loud += std::abs(pcm[2 * i]) > 2000;
    }
    EXPECT_GT(differ, frames / 97 / 2);
    EXPECT_GT(loud, frames / 97 / 10);
    sound_stop();
}

// Same sources, same bytes: drawing the pictures, textures and scenes again gives exactly
// the files the build packed. (The soundtrack takes longer to make; its synthesis uses no
// source of variation either.)
TEST(ContentGenerator, DrawsTheSameBytesAgain) {
    namespace fs = std::filesystem;
    Scratch scratch{"virr_content_again"};
    const fs::path& again = scratch.dir;
    for (const char* part : {"pictures", "textures", "scenes"}) {
        std::string command = std::string("'") + VIRR_CONTENT_PROGRAM + "' '" + again.string() + "' --fonts '" +
                              VIRR_FONT_DIR + "' --only " + part;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    size_t compared = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(again / "data")) {
        fs::path built = fs::path(VIRR_DATA_SOURCE) / "data" / e.path().filename();
        ASSERT_TRUE(fs::exists(built)) << built;
        EXPECT_TRUE(bytes(e.path()) == bytes(built)) << e.path().filename();
        compared++;
    }
    EXPECT_EQ(compared, 20u + 10u + 5u);  // pictures, textures, scenes
}

}  // namespace
