// The script's layers on hand-made pictures and scenes: what each segment puts where at the
// ticks where its rules change, and the guards for scenes the data could get wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "demo/demo.h"
#include "demo/script.h"
#include "engine3d/render.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "resources/blit.h"
#include "resources/frame_list.h"
#include "resources/image.h"
#include "shell/display.h"
#include "shell/raster_driver.h"
#include "shell/shell.h"
#include "support/render_target.h"

namespace {

constexpr int32_t W = 320, H = 240;

Image solid(uint32_t w, uint32_t h, uint32_t colour) {
    Image image = image_create(w, h);
    for (uint32_t i = 0; i < w * h; i++) image.pixels[i] = colour;
    return image;
}

// Reads the frame as drawn so far (the driver records it until the present).
uint32_t rgb_at(int32_t x, int32_t y) {
    frame_run();
    return frame_image.pixels[y * W + x] & 0xFFFFFF;
}

class ScriptTest : public ::testing::Test {
protected:
    HeadlessScreen screen{W, H};

    void SetUp() override {
        frame_image = image_wrap(W, H, current_driver->frame_buffer);
        negative_image = image_create(W, H);
        previous_frame = image_create(W, H);
        design_scale_x = W / 320.0f;
        design_scale_y = H / 240.0f;
        // Empty scenes: the renderer draws nothing of them.
        static SceneObject no_objects[1];
        for (Scene& scene : script_scenes) {
            scene = Scene{};
            scene.objects = no_objects;
            scene.last_frame = 1000;
        }
        script_pictures = ScriptPictures{};
        // Every picture exists, tiny and black (nothing shows through the keyed blits).
        for (Image* p : {&script_pictures.gr, &script_pictures.lightpcx, &script_pictures.theend,
                         &script_pictures.virra1, &script_pictures.virra2, &script_pictures.virra3})
            *p = image_create(4, 4);
    }
};

TEST_F(ScriptTest, SceneFrameIsTheTickModuloLastFrameAndZeroWithoutKeyframes) {
    struct Case {
        int32_t last_frame, t;
        float frame;
    } cases[] = {{100, 250, 50}, {7, 7, 0}, {100, 99, 99}, {0, 123, 0}, {-5, 123, 0}};
    for (const Case& c : cases) {
        Scene scene{};
        scene.last_frame = c.last_frame;
        EXPECT_EQ(scene_frame_at(scene, c.t), c.frame) << c.last_frame << " " << c.t;
    }
}

TEST_F(ScriptTest, SegmentEndsFollowTheScenesAndAShortTunnelDoesNotRunForever) {
    EXPECT_EQ(segment_end(1), 2000u);
    EXPECT_EQ(segment_end(2), 1500u);
    script_scenes[5].last_frame = 300;  // tunnel
    script_scenes[2].last_frame = 400;  // trapp
    script_scenes[4].last_frame = 500;  // rooms
    EXPECT_EQ(segment_end(3), 295u);
    EXPECT_EQ(segment_end(4), 400u);
    EXPECT_EQ(segment_end(5), 627u);
    script_scenes[5].last_frame = 3;
    EXPECT_EQ(segment_end(3), 0u);
    script_scenes[5].last_frame = 0;
    EXPECT_EQ(segment_end(3), 0u);
    // Damaged scenes at the ends of the range: defined values, no overflow.
    script_scenes[5].last_frame = INT32_MIN;
    EXPECT_EQ(segment_end(3), 0u);
    script_scenes[4].last_frame = INT32_MAX;
    EXPECT_EQ(segment_end(5), 2147483774u);
    // A negative last_frame counts as 0: trapp's segment ends at once, the rooms' after 127.
    script_scenes[2].last_frame = -400;
    EXPECT_EQ(segment_end(4), 0u);
    script_scenes[4].last_frame = -500;
    EXPECT_EQ(segment_end(5), 127u);
}

// The end picture fades in during segment 5 only once t passes twice the scene's length.
TEST_F(ScriptTest, SegmentFiveShowsTheEndOnlyAfterTwiceTheSceneLength) {
    script_pictures.theend = solid(8, 8, 0x0000FF);
    struct Case {
        int32_t last_frame, t;
        uint32_t blue;
    } cases[] = {{10, 20, 0}, {10, 100, 0xFF - 80}, {1000, 100, 0}, {INT32_MAX, 100, 0}};
    for (const Case& c : cases) {
        script_scenes[4].last_frame = c.last_frame;
        segment_begin(5, 0);
        segment_draw(5, c.t);
        EXPECT_EQ(rgb_at(int32_t(design_scale_x * 60) + 2, int32_t(design_scale_y * 80) + 2), c.blue) << c.last_frame;
    }
}

// At t = 0 the foreground is invisible and the negative shows through the dissolve map
// wherever its blue channel is low.
TEST_F(ScriptTest, SegmentOneStartsWithTheNegativeWhereTheMapIsDark) {
    script_pictures.natiobak = solid(W, H, 0x404040);
    script_pictures.natiofor = solid(W, H, 0xFF0000);
    script_pictures.uber = image_create(W, H);
    for (int32_t y = 0; y < H; y++)
        for (int32_t x = W / 2; x < W; x++) script_pictures.uber.pixels[y * W + x] = 0x0000FF;
    segment_begin(1, 0);
    segment_draw(1, 0);
    EXPECT_EQ(rgb_at(10, 10), 0xBFBFBFu);        // dark map: the negative
    EXPECT_EQ(rgb_at(W - 10, 10), 0x404040u);    // bright map: the picture, no foreground
}

TEST_F(ScriptTest, SegmentThreeTitleIsHiddenAtZeroAndFullyVisibleNearFortyPi) {
    script_pictures.virra1 = solid(8, 8, 0x00FF00);
    script_scenes[5].last_frame = 5000;
    segment_begin(3, 0);
    const int32_t y = int32_t(design_scale_y * 95);
    current_driver->clear_frame(nullptr);
    segment_draw(3, 0);
    EXPECT_EQ(rgb_at(2, y + 2), 0u);
    current_driver->clear_frame(nullptr);
    segment_draw(3, 126);
    EXPECT_EQ(rgb_at(2, y + 2), 0x00FF00u);
}

// Scene 5's third object holds the flare positions in camera space; the renderer does not
// touch them when the scene has no roots.
struct FlareScene {
    std::vector<SceneObject> objects = std::vector<SceneObject>(3);
    std::vector<FillVertex> vertices;
    explicit FlareScene(const std::vector<FillVertex>& v) : vertices(v) {
        vertices.push_back({});
        objects[2].vertex_count = int32_t(v.size());
        objects[2].fill_vertices = vertices.data();
        Scene& scene = script_scenes[4];
        scene.objects = objects.data();
        scene.object_count = 3;
        scene.last_frame = 1000;
    }
};

int32_t lit_pixels() {
    frame_run();
    int32_t lit = 0;
    for (int32_t i = 0; i < W * H; i++) lit += (frame_image.pixels[i] & 0xFFFFFF) != 0;
    return lit;
}

TEST_F(ScriptTest, FlaresAppearOneEveryFourTicksUpToTheVertexCount) {
    std::vector<FillVertex> v(30);
    for (FillVertex& f : v) f.z = 10.0f;  // all on the screen's centre
    FlareScene scene(v);
    script_pictures.lightpcx = solid(8, 8, 0x808080);
    segment_begin(5, 0);
    segment_draw(5, 119);
    EXPECT_EQ(segment_state.flare_count, 29);
    segment_draw(5, 120);
    EXPECT_EQ(segment_state.flare_count, 30);
    segment_draw(5, 400);
    EXPECT_EQ(segment_state.flare_count, 30);
    EXPECT_GT(lit_pixels(), 0);
}

TEST_F(ScriptTest, FlaresOnOrBehindTheCameraAreNotDrawn) {
    // Mirrored through the camera these would land inside the screen.
    std::vector<FillVertex> v(3);
    v[0].x = 1.0f, v[0].y = 1.0f, v[0].z = -10.0f;
    v[1].x = -2.0f, v[1].y = 0.5f, v[1].z = -0.001f;
    v[2].x = 0.0f, v[2].y = 0.0f, v[2].z = 0.0f;
    FlareScene scene(v);
    script_pictures.lightpcx = solid(8, 8, 0x808080);
    segment_begin(5, 0);
    segment_draw(5, 300);
    EXPECT_EQ(segment_state.flare_count, 3);
    EXPECT_EQ(lit_pixels(), 0);
}

// The gr picture in the top-right corner: slides in, skips t 255, stays, vanishes for t 511,
// then fades out once and is never drawn again, whatever t comes later.
TEST_F(ScriptTest, GrSlidesInStaysThenFadesOutOnce) {
    script_pictures.gr = solid(8, 8, 0x00FF00);
    segment_begin(5, 0);
    segment_draw(5, 2);  // 6 of its 8 rows still above the top edge
    EXPECT_EQ(rgb_at(W - 4, 1), 0x00FF00u);
    EXPECT_EQ(rgb_at(W - 4, 3), 0u);
    struct Case {
        int32_t t;
        uint32_t green;
        bool finished;
    } cases[] = {{254, 0xFF, false}, {255, 0, false}, {256, 0xFF, false}, {510, 0xFF, false},
                 {511, 0, false},    {512, 0xFF, false}, {700, 0xFF - 188, false}, {767, 0, false},
                 {768, 0, true},     {600, 0, true}};
    for (const Case& c : cases) {
        segment_draw(5, c.t);
        EXPECT_EQ(rgb_at(W - 4, 4), c.green << 8) << c.t;
        EXPECT_EQ(segment_state.gr_finished, c.finished) << c.t;
    }
    EXPECT_EQ(rgb_at(W - 10, 4), 0u);  // right-aligned: nothing left of the picture
}

// The superman layer is read from a start that moves one pixel a tick along its rows, one
// row shorter than loaded: its one bright column walks left and wraps into the next row.
TEST_F(ScriptTest, SupermanScrollsOnePixelATickAndLosesItsLastRow) {
    script_pictures.trapbak = image_create(W, H);
    script_pictures.trapfor = image_create(4, 4);
    script_pictures.n1234 = image_create(4, 4);
    script_pictures.superman = image_create(8, 4);
    for (uint32_t y = 0; y < 4; y++) script_pictures.superman.pixels[y * 8 + 3] = 0xFFFFFF;
    segment_begin(4, 0);
    EXPECT_EQ(script_pictures.superman.height, 3u);
    const int32_t top = int32_t(design_scale_y * 15);
    struct Case {
        int32_t t, lit_x;
    } cases[] = {{0, 3}, {3, 0}, {5, 6}, {11, 0}};
    for (const Case& c : cases) {
        segment_draw(4, c.t);
        for (int32_t x = 0; x < 8; x++) EXPECT_EQ(rgb_at(x, top) != 0, x == c.lit_x) << c.t << " " << x;
        EXPECT_NE(rgb_at(c.lit_x, top + 2), 0u) << c.t;
        EXPECT_EQ(rgb_at(c.lit_x, top + 3), 0u) << c.t;
    }
}

}  // namespace

namespace {

// At a height of 245 a 640 x 480 picture scales to 244 rows; whole-frame copies need all 245.
TEST_F(ScriptTest, WholeFramePicturesComeOutExactlyScreenSized) {
    std::vector<uint32_t> screen(size_t(W) * 245);
    frame_image = image_wrap(W, 245, screen.data());
    Image picture = image_create(640, 480);
    for (uint32_t y = 0; y < 480; y++)
        for (uint32_t x = 0; x < 640; x++) picture.pixels[y * 640 + x] = y << 8 | x / 4;
    image_resample(picture, frame_image, 640, 480);
    picture_fit_screen(picture);
    ASSERT_EQ(picture.width, uint32_t(W));
    ASSERT_EQ(picture.height, 245u);
    EXPECT_EQ(picture.pixels[244 * W + 5], picture.pixels[243 * W + 5]);
    EXPECT_EQ(picture.pixels[2], 1u);  // the picture itself, scaled by one half
}

}  // namespace

namespace {

TEST(DemoClock, CountsSixtiethsAcrossTheMillisecondCounterWrap) {
    headless_reset();
    headless_clock_set(0xFFFFFF00u);
    demo_start_ms = plat_clock_ms();
    headless_clock_advance(1000);  // the counter wraps past 0
    EXPECT_EQ(double(demo_clock()), 60.0);
    headless_clock_advance(500);
    EXPECT_EQ(double(demo_clock()), 90.0);
}

// The start lies ahead by the sound's latency (here across the counter's wrap): until then the
// clock holds at 0 instead of reading a huge unsigned difference.
TEST(DemoClock, HoldsAtZeroUntilTheFirstSampleIsHeard) {
    headless_reset();
    headless_clock_set(0xFFFFFFC0u);
    demo_sound_latency_ms = 100;
    demo_start_ms = plat_clock_ms() + demo_sound_latency_ms;
    for (uint32_t step : {0u, 1u, 98u, 1u}) {
        headless_clock_advance(step);
        EXPECT_EQ(double(demo_clock()), 0.0) << step;
    }
    headless_clock_advance(500);
    EXPECT_EQ(double(demo_clock()), 30.0);
    demo_sound_latency_ms = 0;
}

TEST(DemoKeys, EscapeIsTheLowByteOfTheLastCharacterAndStaysUntilAnotherIsTyped) {
    struct Case {
        uint16_t ch;
        int pressed;
    } cases[] = {{27, 1}, {0x011B, 1}, {'s', 0}, {0, 0}, {0x1B00, 0}};
    for (const Case& c : cases) {
        last_key_char = c.ch;
        EXPECT_EQ(escape_pressed(), c.pressed) << c.ch;
        EXPECT_EQ(escape_pressed(), c.pressed) << c.ch;
    }
}

}  // namespace
