// The scene renderer and face submission: golden frames, clipping, wire edges, lighting,
// draw order, hierarchy visits, the view-plane bookkeeping and the invalid-scene error.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <numbers>

#include "engine3d/face_clip.h"
#include "engine3d/fill_line.h"
#include "engine3d/raster.h"
#include "engine3d/render_project.h"
#include "resources/thread_pool.h"
#include "engine3d/render_submit.h"
#include "render_fixture.h"

using namespace render_test;

namespace {

// A driver that records what face submission hands it.
struct Recorded {
    std::vector<FillVertex> vertices;  // three per triangle
    std::vector<Material*> materials;
    std::vector<int32_t> modes;
};
Recorded recorded;

void record_triangle(FillVertex* a, FillVertex* b, FillVertex* c, uint32_t, const uint8_t*, Material* material,
                     uint32_t*, float*) {
    recorded.vertices.insert(recorded.vertices.end(), {*a, *b, *c});
    recorded.materials.push_back(material);
}
void record_mode(int32_t code) {
    recorded.modes.push_back(code);
    current_driver->mode = code;
}

// Installed as the current driver for the scope; the real one is put back afterwards.
struct RecordingDriver {
    RasterDriver driver = raster32_driver;
    RecordingDriver() {
        recorded = {};
        driver.draw_triangle = record_triangle;
        driver.set_mode = record_mode;
        driver.mode = MODE_TEXTURE;
        current_driver = &driver;
    }
    ~RecordingDriver() { current_driver = &raster32_driver; }
};

Scene3dsDesc square_scene(const std::string& texture = "") {
    Scene3dsDesc d;
    d.materials = {{"mat", texture, std::nullopt, false}};
    d.meshes = {square("sq", 1, 0, "mat")};
    d.cameras = {camera_at(5)};
    return d;
}

uint32_t nonzero_pixels(const Frame& f) {
    uint32_t n = 0;
    for (uint32_t p : f.pixels) n += p != 0;
    return n;
}

TEST(Render, GoldenFrames) {
    std::vector<uint32_t> checker(TEXTURE_PIXELS);
    for (int i = 0; i < TEXTURE_PIXELS; ++i) checker[i] = ((i >> 4) ^ (i >> 12)) & 1 ? 0xE0A040 : 0x2040C0;
    struct Case {
        const char* name;
        int32_t mode;
        uint64_t golden;
    };
    const Case cases[] = {
        {"flat", MODE_FLAT, 7718743439918571998ull},
        {"textured", MODE_TEXTURE, 18322797532167780803ull},
        {"wire", MODE_WIRE, 6242094318698577283ull},
        {"flat with additive wire", MODE_WIRE_ADD | MODE_FLAT, 13704332970004994350ull},
    };
    for (const Case& c : cases) {
        Frame frame(96, 64);
        Scene* scene = scene_from(square_scene());
        scene->cameras[0].roll = 10;  // not axis-aligned: edges and spans of every slope
        scene->materials[0].mode = c.mode;
        scene->materials[0].texture = checker.data();
        wire_colour = 0x808080;
        scene_render(scene, scene->cameras, 0, &frame.image);
        EXPECT_GT(nonzero_pixels(frame), 200u) << c.name;
        EXPECT_EQ(frame.at(48, 32) != 0, c.mode != MODE_WIRE) << c.name << " (the square covers the centre)";
        EXPECT_EQ(frame.at(1, 1), 0u) << c.name;
        EXPECT_EQ(frame.hash(), c.golden) << c.name;
    }
}

TEST(Render, GoldenAnimatedFrames) {
    // A keyframed scene: a spinning, moving square, a dummy carrying a transparent square,
    // a coloured light and a camera whose field of view has a track.
    Scene3dsDesc d;
    d.materials = {{"mat", "", std::nullopt, false}, {"glass", "", 40.0f, false}};
    d.meshes = {square("a", 1, 0, "mat"), square("b", 0.5f, -1, "glass")};
    d.cameras = {camera_at(5)};
    d.lights = {{"omni", {1, 2, 3}, {1, 0.5f, 0.5f}, false}};
    Node3dsDesc a{.name = "a", .node_id = 0, .parent_id = -1};
    Key3dsDesc k0, k1;
    k1.frame = 20;
    k1.value[0] = 1;
    k1.value[1] = 0.5f;
    k1.tension = 0.2f;
    a.position = std::vector<Key3dsDesc>{k0, k1};
    Key3dsDesc r0, r1;
    r1.frame = 20;
    r1.value[0] = 1.0f;
    r1.value[3] = 1;
    a.rotation = std::vector<Key3dsDesc>{r0, r1};
    Node3dsDesc dummy{.name = DUMMY_NODE_NAME, .node_id = 1, .parent_id = 0};
    dummy.pivot = Vector3{0, 0, 0};
    dummy.instance_name = "holder";
    Node3dsDesc b{.name = "b", .node_id = 2, .parent_id = 1};
    Node3dsDesc cam{.kind = Node3dsKind::camera, .name = "cam", .node_id = 3, .parent_id = -1};
    Key3dsDesc f0;
    f0.value[0] = 60;
    cam.fov = std::vector<Key3dsDesc>{f0};
    Node3dsDesc target{.kind = Node3dsKind::target, .name = "cam", .node_id = 4, .parent_id = -1};
    d.nodes = {a, dummy, b, cam, target};
    d.last_frame = 20;
    Scene* scene = scene_from(d);
    for (Material& m : scene->materials) m.mode |= MODE_FLAT;
    const std::pair<float, uint64_t> frames[] = {
        {0, 15182091487056537575ull}, {7.5f, 17359694825580531363ull}, {20, 9717697681903802301ull}};
    for (const auto& [frame_number, golden] : frames) {
        Frame frame(80, 60);
        scene_render(scene, scene->cameras, frame_number, &frame.image);
        EXPECT_EQ(frame.hash(), golden) << "frame " << frame_number;
    }
}

TEST(Render, FaceAcrossDifferentPlanesIsClippedToTheWholeTarget) {
    // Every corner of the square lies outside a different pair of side planes: the faces
    // are collected, clipped, and cover the target to its last row and column. The planes
    // are a hair narrower than the target, so the clipped edges pass just right of pixel
    // centre 0 and just below row centre 0: column 0 and row 0 stay empty.
    Frame frame(64, 48);
    Scene3dsDesc d = square_scene();
    d.meshes = {square("wall", 50, 0, "mat")};
    Scene* scene = scene_from(d);
    scene->materials[0].mode = MODE_FLAT;
    scene->cameras[0].roll = 3;
    scene_render(scene, scene->cameras, 0, &frame.image);
    EXPECT_EQ(scene->visible_count, 2);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) EXPECT_EQ(frame.at(x, y) != 0, x > 0 && y > 0) << x << "," << y;
}

TEST(Render, NoCameraUsesIdentityViewAndDefaultFov) {
    Frame frame(64, 48);
    Scene3dsDesc d = square_scene();
    d.cameras.clear();
    d.meshes[0] = square("sq", 1, 8, "mat");  // file y is the engine's z: in front of the origin
    Scene* scene = scene_from(d);
    scene->materials[0].mode = MODE_FLAT;
    scene_render(scene, nullptr, 0, &frame.image);
    EXPECT_EQ(last_fov, DEFAULT_FOV);
    EXPECT_NE(frame.at(32, 24), 0u);
    // Half-width 1 at depth 8 with a 49-degree view: x = 32 +- projection_scale_x / 8.
    const float half = projection_scale_x / 8;
    EXPECT_NE(frame.at(int(32 + half) - 1, 24), 0u);
    EXPECT_EQ(frame.at(int(32 + half) + 1, 24), 0u);
}

TEST(Render, FlatLightingFromFirstLight) {
    // The square faces the camera along -z (engine space); the light's direction picks the
    // level: along the normal 255, edge-on 128, turned away 1 (red component 1.0).
    Frame frame(32, 32);
    Scene3dsDesc d = square_scene();
    d.lights = {{"omni", {0, 0, 0}, {1, 1, 1}, false}};
    Scene* scene = scene_from(d);
    scene->materials[0].mode = MODE_FLAT;
    const Vector3 facing{0, 0, -1};
    scene_render(scene, scene->cameras, 0, &frame.image);
    Face& face = scene->objects[0].faces[0];
    const float sign = (vector_dot(scene->objects[0].face_normals[0], facing) > 0) ? 1.0f : -1.0f;
    struct Case {
        Vector3 light;
        uint32_t grey;
    };
    const Case cases[] = {{{0, 0, -10 * sign}, 255}, {{10, 0, 0}, 128}, {{0, 0, 10 * sign}, 1}};
    for (const Case& c : cases) {
        scene->lights[0].position = c.light;
        scene_render(scene, scene->cameras, 0, &frame.image);
        EXPECT_EQ(face_colour_bits(face.colour), c.grey * 0x010101u) << c.light.x << "," << c.light.z;
    }
    // A scene without lights is lit from its camera, so a square facing it is not dark.
    Scene* unlit = scene_from(square_scene());
    unlit->materials[0].mode = MODE_FLAT;
    scene_render(unlit, unlit->cameras, 0, &frame.image);
    EXPECT_GE(face_colour_bits(unlit->objects[0].faces[0].colour) & 0xFF, 128u);
}

TEST(Render, TransparentFacesAreSubmittedLast) {
    Frame frame(32, 32);
    Scene3dsDesc d;
    d.materials = {{"glass", "", 50.0f, false}, {"solid", "", std::nullopt, false}};
    d.meshes = {square("front", 1, -1, "glass"), square("back", 1, 1, "solid")};
    d.cameras = {camera_at(5)};
    Scene* scene = scene_from(d);
    scene->materials[0].mode = MODE_FLAT;
    scene->materials[1].mode = MODE_FLAT;
    RecordingDriver driver;
    scene_render(scene, scene->cameras, 0, &frame.image);
    ASSERT_EQ(recorded.materials.size(), 4u);
    EXPECT_EQ(recorded.materials[0], &scene->materials[1]);
    EXPECT_EQ(recorded.materials[1], &scene->materials[1]);
    EXPECT_EQ(recorded.materials[2], &scene->materials[0]);
    EXPECT_EQ(recorded.materials[3], &scene->materials[0]);
    EXPECT_EQ(scene->materials[0].mode, MODE_TRANSPARENT | MODE_FLAT);
    EXPECT_EQ(recorded.modes, (std::vector<int32_t>{MODE_FLAT, MODE_TRANSPARENT | MODE_FLAT}));
    // Through the real driver the transparent square draws nothing.
    Frame real(32, 32);
    scene_render(scene, scene->cameras, 0, &real.image);
    EXPECT_EQ(raster32_driver.draw_triangle, fill_nothing);
}

TEST(Render, HierarchyVisits) {
    // "parent" lies behind the camera (culled as a whole) with "child" in front of it;
    // "dummy" has no mesh but passes its transform on; "ghost" is a morph target.
    Scene3dsDesc d;
    d.materials = {{"mat", "", std::nullopt, false}};
    d.meshes = {square("parent", 1, -20, "mat"), square("child", 1, 0, "mat"), square("ghost", 1, 0, "mat"),
                square("under", 1, 0, "mat")};
    d.cameras = {camera_at(5)};
    Node3dsDesc parent{.name = "parent", .node_id = 0, .parent_id = -1};
    Node3dsDesc child{.name = "child", .node_id = 1, .parent_id = 0};
    Node3dsDesc ghost{.name = "ghost", .node_id = 2, .parent_id = -1};
    Node3dsDesc dummy{.name = DUMMY_NODE_NAME, .node_id = 3, .parent_id = -1};
    dummy.pivot = Vector3{0, 0, 0};
    dummy.instance_name = "holder";
    Node3dsDesc under{.name = "under", .node_id = 4, .parent_id = 3};
    d.nodes = {parent, child, ghost, dummy, under};
    Scene* scene = scene_from(d);
    scene->objects[0].world_matrix.m[3] = 1234;  // must be recomputed though culled
    for (int32_t o = 0; o < scene->object_count; ++o)
        if (std::string(scene->objects[o].name) == "ghost") scene->objects[o].is_morph_target = 1;
    Frame frame(32, 32);
    scene_render(scene, scene->cameras, 0, &frame.image);
    std::vector<std::string> drawn;
    for (int32_t i = 0; i < scene->visible_count; ++i)
        for (int32_t o = 0; o < scene->object_count; ++o)
            if (scene->visible_faces[i] == &scene->objects[o].faces[0]) drawn.push_back(scene->objects[o].name);
    EXPECT_EQ(drawn, (std::vector<std::string>{"child", "under"}));
    EXPECT_EQ(scene->objects[0].world_matrix.m[3], 0.0f);
}

TEST(Render, InvalidSceneEndsWithTheEngineLine) {
    Scene empty{};
    Frame frame(8, 8);
    const Ending end = run_to_end([&] { scene_render(&empty, nullptr, 0, &frame.image); });
    EXPECT_EQ(end.out, "3D Error: not a valid scene\n\n");
    EXPECT_EQ(end.status, 1);
}

TEST(Render, ViewPlanesFollowSceneAndTarget) {
    // Two scenes with the same field of view: the second still gets its own planes.
    Scene* first = scene_from(square_scene());
    Scene* second = scene_from(square_scene());
    first->materials[0].mode = second->materials[0].mode = MODE_FLAT;
    Frame small(64, 48);
    scene_render(first, first->cameras, 0, &small.image);
    const float small_scale = projection_scale_x;
    scene_render(second, second->cameras, 0, &small.image);
    EXPECT_EQ(std::memcmp(first->view_planes, second->view_planes, sizeof first->view_planes), 0);
    EXPECT_EQ(second->view_planes[PLANE_FRONT][2], 1.0f);
    Frame big(128, 96);
    scene_render(second, second->cameras, 0, &big.image);
    EXPECT_FLOAT_EQ(projection_scale_x, 2 * small_scale);
    EXPECT_FLOAT_EQ(projection_scale_y, -projection_scale_x);  // 4:3 target on a 4:3 screen
    // The left and right planes pass through the target's edges.
    const double b = std::atan2(64.0, projection_scale_x) - 1e-6;
    EXPECT_FLOAT_EQ(second->view_planes[PLANE_LEFT][0], float(std::cos(b)));
    EXPECT_FLOAT_EQ(second->view_planes[PLANE_RIGHT][2], float(std::sin(b)));
}

// Filled in strips, a frame has the same pixels and depths for any thread count: heights
// that the count does not divide, one-row strips and more threads than rows.
TEST(Render, SameFrameForAnyThreadCount) {
    std::vector<uint32_t> checker(TEXTURE_PIXELS);
    for (int i = 0; i < TEXTURE_PIXELS; ++i) checker[i] = ((i >> 3) ^ (i >> 11)) & 1 ? 0xE0A040 : 0x2040C0;
    Scene3dsDesc d;
    d.materials = {{"near", "", std::nullopt, false}, {"far", "", std::nullopt, false}, {"glass", "", 30.0f, false}};
    d.meshes = {square("a", 1.2f, 0, "near"), square("b", 3, 2, "far"), square("c", 0.7f, -1, "glass")};
    // Seen at a slant: depth and texture coordinates change along every row and column.
    d.cameras = {camera_at(4)};
    d.cameras[0].position = {2.5f, -3, 1.5f};
    const std::pair<int32_t, int32_t> sizes[] = {{64, 2}, {97, 13}, {160, 37}};
    for (int32_t mode : {MODE_TEXTURE, MODE_FLAT, MODE_WIRE, MODE_WIRE_ADD | MODE_FLAT}) {
        for (auto [w, h] : sizes) {
            std::vector<uint32_t> pixels_one;
            std::vector<float> depth_one;
            for (int32_t threads : {1, 2, 3, 7, 16}) {
                pool_start(threads);
                Scene* scene = scene_from(d);
                scene->cameras[0].roll = 17;
                for (Material& m : scene->materials) m.mode = mode, m.texture = checker.data();
                wire_colour = 0x605040;
                Frame frame(w, h);
                scene_render(scene, scene->cameras, 0, &frame.image);
                if (threads == 1) {
                    pixels_one = frame.pixels, depth_one = frame.depth;
                    continue;
                }
                EXPECT_TRUE(frame.pixels == pixels_one) << mode << " " << w << "x" << h << ", " << threads;
                EXPECT_TRUE(frame.depth == depth_one) << mode << " " << w << "x" << h << ", " << threads;
            }
            EXPECT_GT(std::count_if(pixels_one.begin(), pixels_one.end(), [](uint32_t p) { return p != 0; }), 8);
        }
    }
    pool_start(1);
}

// A field of view outside (0, 180) degrees has no usable projection: 49 degrees is used.
TEST(Render, FieldOfViewOutsideTheOpenRangeUsesTheDefault) {
    Scene* scene = scene_from(square_scene());
    scene->materials[0].mode = MODE_FLAT;
    Frame frame(64, 48);
    Camera camera = scene->cameras[0];
    camera.fov = DEFAULT_FOV;
    scene_render_geometry(scene, &camera, frame.pixels.data(), 0);
    const float default_scale = projection_scale_x;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float fov : {0.0f, -30.0f, 180.0f, 250.0f, nan, inf, -inf}) {
        camera.fov = fov;
        scene_render_geometry(scene, &camera, frame.pixels.data(), 0);
        EXPECT_EQ(last_fov, DEFAULT_FOV) << fov;
        EXPECT_EQ(projection_scale_x, default_scale) << fov;
    }
    for (float fov : {0.5f, 179.5f}) {  // inside: used as given
        camera.fov = fov;
        scene_render_geometry(scene, &camera, frame.pixels.data(), 0);
        EXPECT_EQ(last_fov, fov);
        EXPECT_NE(projection_scale_x, default_scale) << fov;
    }
}

// Sprites at projected points (the flares): on or behind the camera plane, or projected
// beyond 1e8 pixels, nothing is placed.
TEST(Render, PointProjectionSkipsPointsBehindAndBeyondRange) {
    Frame frame(64, 48);  // centre (32, 24)
    projection_scale_x = 100;
    projection_scale_y = -100;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y, z;
        bool placed;
        int32_t sx, sy;
    };
    const Case cases[] = {
        {0.5f, 0.25f, 2, true, 57, 11},  {-0.5f, 0, 1, true, -18, 24}, {0, 0, 0, false, 0, 0},
        {0, 0, -1, false, 0, 0},         {0, 0, nan, false, 0, 0},     {1e7f, 0, 1, false, 0, 0},
        {0, -9.9e5f, 1, true, 32, 99000024},  // just inside 1e8
        {0, 1e30f, 1e-30f, false, 0, 0},
    };
    for (const Case& c : cases) {
        FillVertex v{};
        v.x = c.x, v.y = c.y, v.z = c.z;
        int32_t sx = 0, sy = 0;
        EXPECT_EQ(point_project(v, &sx, &sy), c.placed) << c.x << "," << c.y << "," << c.z;
        if (c.placed) {
            EXPECT_EQ(std::pair(sx, sy), std::pair(c.sx, c.sy)) << c.x << "," << c.y << "," << c.z;
        }
    }
}

// Face submission on hand-made camera-space faces.
struct FaceFixture {
    std::unique_ptr<Scene> scene_owner = std::make_unique<Scene>();  // too big for the stack
    Scene* scene = scene_owner.get();
    Material material{};
    FillVertex v[3]{};
    Face face{};
    FaceFixture(int32_t mode, Vector3 a, Vector3 b, Vector3 c) {
        material.mode = mode;
        projection_setup(DEFAULT_FOV, scene->view_planes);
        const Vector3 p[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            v[i].x = p[i].x, v[i].y = p[i].y, v[i].z = p[i].z;
            for (int k = 0; k < PLANE_COUNT; ++k)
                if (scene->view_planes[k][0] * p[i].x + scene->view_planes[k][1] * p[i].y +
                        scene->view_planes[k][2] * p[i].z < 0)
                    v[i].outcode |= 1u << k;
            face.vertex[i] = &v[i];
        }
        face.material = &material;
        face.colour = float(0x404040);
    }
};

TEST(FaceDraw, VertexBehindCameraGivesTwoFanTriangles) {
    Frame frame(64, 48);
    FaceFixture f(MODE_FLAT, {-0.2f, 0, 4}, {0.2f, 0, 4}, {0, 0.1f, -1});
    EXPECT_EQ(f.v[2].outcode & 1u, 1u);
    RecordingDriver driver;
    face_draw(&f.face, f.scene, frame.pixels.data());
    ASSERT_EQ(recorded.vertices.size(), 6u);
    EXPECT_EQ(std::memcmp(&recorded.vertices[0], &recorded.vertices[3], sizeof(FillVertex)), 0);
    for (const FillVertex& p : recorded.vertices) {
        EXPECT_GT(p.z, 0.0f);
        EXPECT_TRUE(p.x >= -0.01f && p.x <= 64.01f && p.y >= -0.01f && p.y <= 48.01f) << p.x << "," << p.y;
    }
    EXPECT_EQ(recorded.modes, std::vector<int32_t>{MODE_FLAT});
    EXPECT_EQ(f.v[2].z, -1.0f);  // the face's own vertices are untouched
}

TEST(FaceDraw, FaceOutsideDifferentPlanesMayVanish) {
    Frame frame(64, 48);
    // Left of the left plane, right of the right plane and behind: no area survives.
    FaceFixture f(MODE_FLAT, {-100, 0, 1}, {100, 0, 1}, {0, 0, -5});
    RecordingDriver driver;
    face_draw(&f.face, f.scene, frame.pixels.data());
    EXPECT_TRUE(recorded.vertices.empty());
}

TEST(FaceDraw, VertexAtZeroDepthNeverReachesTheFiller) {
    Frame frame(64, 48);
    FaceFixture f(MODE_FLAT, {0, 0, 0}, {0.5f, 0, 4}, {0, 0.5f, 4});
    RecordingDriver driver;
    face_draw(&f.face, f.scene, frame.pixels.data());
    for (const FillVertex& p : recorded.vertices) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

TEST(FaceDraw, WireEdges) {
    Frame frame(64, 48);
    wire_colour = 0x706050;
    FaceFixture f(MODE_WIRE, {-1, -1, 4}, {1, -1, 4}, {0, 1, 4});
    RecordingDriver driver;
    driver.driver.mode = 7;
    face_draw(&f.face, f.scene, frame.pixels.data());
    EXPECT_TRUE(recorded.vertices.empty());  // not filled
    EXPECT_TRUE(recorded.modes.empty());     // mode untouched
    EXPECT_EQ(face_colour_bits(f.face.colour), 0x706050u);
    EXPECT_GT(std::count(frame.pixels.begin(), frame.pixels.end(), 0x706050u), 30);
    EXPECT_EQ(std::count(frame.depth.begin(), frame.depth.end(), 0.0f), 64 * 48);

    // Additive edges after the fill: an edge shared by two faces adds up twice.
    Frame add(64, 48);
    wire_colour = 0x303030;
    FaceFixture g(MODE_WIRE_ADD | MODE_FLAT, {-1, -1, 4}, {1, -1, 4}, {0, 1, 4});
    FaceFixture h(MODE_WIRE_ADD | MODE_FLAT, {-1, -1, 4}, {1, -1, 4}, {0, -3, 4});
    current_driver = &raster32_driver;
    face_draw(&g.face, g.scene, add.pixels.data());
    face_draw(&h.face, h.scene, add.pixels.data());
    EXPECT_EQ(raster32_driver.mode, MODE_FLAT);
    // The shared edge y = -1 at x = 0 projects to row 24 + scale / 4.
    const int row = int(24 + (-projection_scale_y) * 1 / 4);
    EXPECT_EQ(add.at(32, row), 0x404040u + 0x606060u) << "fill + two additive passes";
}

TEST(FaceDraw, LineEndsAndTargetBounds) {
    Frame frame(20, 12);
    render_width = 20, render_height = 12;
    Face face{};
    face.colour = float(0x00FF00);
    auto edge = [&](float x0, float y0, float x1, float y1) {
        WireEdge e{};
        e.face = &face;
        e.a.x = x0, e.a.y = y0, e.b.x = x1, e.b.y = y1;
        return e;
    };
    WireEdge e = edge(10, 10, 13, 10);
    line_draw(&e, frame.pixels.data());
    EXPECT_EQ(frame.at(10, 10), 0x00FF00u);
    EXPECT_EQ(frame.at(12, 10), 0x00FF00u);
    EXPECT_EQ(frame.at(13, 10), 0u);
    // Ending on the right and bottom edges, and beyond: nothing lands outside the rows.
    std::vector<uint32_t> guarded(20 * 13, 0);
    for (WireEdge w : {edge(20, 0, 0, 12), edge(20, 12, 5, 3), edge(-5, -5, 25, 17), edge(1e30f, 0, 0, 0)}) {
        line_draw(&w, guarded.data());
        line_draw_additive(&w, guarded.data());
    }
    for (int x = 0; x < 20; ++x) EXPECT_EQ(guarded[12 * 20 + x], 0u);
    for (int y = 0; y < 12; ++y) EXPECT_NE(guarded[y * 20 + 0], 0x00FF00u + 1);
    // Additive saturates per channel and clears the top byte.
    std::vector<uint32_t> one{0xFF00F0F0, 0};
    render_width = 2, render_height = 1;
    face.colour = float(0x203020);
    WireEdge a = edge(0, 0, 1, 0);
    line_draw_additive(&a, one.data());
    EXPECT_EQ(one[0], 0x0020FFFFu);
}

TEST(FaceDraw, LinesDrawnStripByStripMatchOnePiece) {
    // A strip's rows are entered directly, not walked to: every slope and direction, lines
    // crossing the target's edges and a sub-pixel start, cut into strips of 1 to 16 rows.
    const int32_t w = 40, h = 30;
    render_width = w, render_height = h;
    const float lines[][4] = {{3, 2, 37, 9},   {37, 9, 3, 2},    {5, 1, 9, 28},     {9, 28, 5, 1},
                              {0, 0, 29, 29},  {29, 29, 0, 0},   {2, 5, 38, 5},     {38, 5, 2, 5},
                              {7, 0, 7, 29},   {7, 29, 7, 0},    {-10, -8, 50, 40}, {50, -5, -10, 35},
                              {20.7f, 3.2f, 21.9f, 26.6f}, {1, 1, 1, 1}};
    const FillRows all_rows = fill_rows;
    for (const auto& l : lines)
        for (bool additive : {false, true}) {
            FillVertex a{}, b{};
            a.x = l[0], a.y = l[1], b.x = l[2], b.y = l[3];
            std::vector<uint32_t> whole(size_t(w) * h, 0x00101010);
            fill_rows = {0, INT32_MAX};
            line_draw_colour(a, b, 0x00405060, additive, whole.data());
            for (int32_t rows = 1; rows <= 16; ++rows) {
                std::vector<uint32_t> cut(size_t(w) * h, 0x00101010);
                for (int32_t first = 0; first < h; first += rows) {
                    fill_rows = {first, std::min(first + rows, h)};
                    line_draw_colour(a, b, 0x00405060, additive, cut.data());
                }
                EXPECT_TRUE(cut == whole) << l[0] << "," << l[1] << " to " << l[2] << "," << l[3] << " in strips of "
                                          << rows << (additive ? ", added" : "");
            }
        }
    fill_rows = all_rows;
}

}  // namespace
