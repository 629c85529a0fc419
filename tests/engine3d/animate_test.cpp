// Track evaluation (segment search, Hermite with ease, slerp, linear, step), tangents,
// the per-frame updates, object matrices and the camera view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine3d/animate.h"
#include "engine3d/scene.h"

namespace {

template <typename Key>
void link(std::vector<Key>& keys) {
    for (size_t i = 0; i < keys.size(); i++) {
        keys[i].next = i + 1 < keys.size() ? &keys[i + 1] : nullptr;
        keys[i].prev = i > 0 ? &keys[i - 1] : nullptr;
    }
}

// Vector keys with value (v, 0, 0) at the given frames.
std::vector<VectorKey> vector_track(std::initializer_list<std::pair<int32_t, float>> frames_values) {
    std::vector<VectorKey> keys;
    for (auto [frame, value] : frames_values) {
        VectorKey k{};
        k.frame = frame;
        k.value = {value, 0, 0};
        keys.push_back(k);
    }
    link(keys);
    return keys;
}

TEST(Animate, EaseCurve) {
    struct Case {
        float t, a, b, expected;
    } cases[] = {
        {0.3f, 0, 0, 0.3f},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {0.25f, 1, 1, 0.125f},   // a + b = 2 -> 0.5 each: t^2 / 0.5 up to 0.5
        {0.5f, 1, 1, 0.5f},
        {0.75f, 1, 1, 0.875f},
        {0.2f, 0.4f, 0, 0.2f * 0.2f / (0.4f * 1.6f)},  // k = 1 / 1.6 inside the ease-in part
    };
    for (const Case& c : cases) EXPECT_NEAR(ease(c.t, c.a, c.b), c.expected, 1e-6) << c.t << " " << c.a;

    // The ease-in and ease-out parts square their distance first, then scale it: bit for
    // bit, since the curve feeds every eased position (these values round differently when
    // the scale is applied to t and then to t again).
    struct Exact {
        float t, a, b;
    } exact[] = {{0.003f, 0.1f, 0}, {0.005f, 0.1f, 0}, {0.904f, 0, 0.1f}, {0.808f, 0, 0.2f}};
    for (const Exact& c : exact) {
        const float k = 1.0f / (2.0f - c.a - c.b);
        const float distance = c.a > 0 ? c.t : 1.0f - c.t;
        const float part = (k / (c.a > 0 ? c.a : c.b)) * (distance * distance);
        EXPECT_EQ(ease(c.t, c.a, c.b), c.a > 0 ? part : 1.0f - part) << c.t;
    }
}

TEST(Animate, VectorTrackSegmentsAndEnds) {
    auto one = vector_track({{7, 3}});
    for (float f : {-5.0f, 7.0f, 100.0f}) EXPECT_EQ(track_eval_vector(one.data(), f).x, 3);

    auto two = vector_track({{0, 0}, {10, 10}});
    track_prepare(two.data());  // fewer than three keys: tangents stay zero
    EXPECT_FLOAT_EQ(track_eval_vector(two.data(), 5).x, 5);
    EXPECT_NEAR(track_eval_vector(two.data(), 2).x, 1.04f, 1e-5);

    // Keys at negative frames: a frame before the first key still gives the first key.
    auto late = vector_track({{-20, 4}, {-10, 8}, {30, 9}});
    track_prepare(late.data());
    EXPECT_EQ(track_eval_vector(late.data(), -100).x, 4);
    EXPECT_EQ(track_eval_vector(late.data(), -10).x, 8);
    EXPECT_EQ(track_eval_vector(late.data(), 31).x, 9);
    EXPECT_EQ(track_eval_vector(nullptr, 3).x, 0);
}

TEST(Animate, EaseValuesAreApplied) {
    auto keys = vector_track({{0, 0}, {10, 10}});
    const float plain = track_eval_vector(keys.data(), 2).x;
    keys[0].ease_from = 1.0f;  // slow out of the first key
    const float eased = track_eval_vector(keys.data(), 2).x;
    EXPECT_LT(eased, plain);
    keys[0].ease_from = 0;
    keys[1].ease_to = 1.0f;  // the ease-to of the segment's second key counts, not the first's
    keys[0].ease_to = 0.9f;
    const float u = ease(0.2f, 0, 1);
    EXPECT_NEAR(track_eval_vector(keys.data(), 2).x, 10 * (3 * u * u - 2 * u * u * u), 1e-5);
}

TEST(Animate, TcbTangents) {
    auto keys = vector_track({{0, 0}, {10, 10}, {20, 20}});
    track_prepare(keys.data());
    EXPECT_FLOAT_EQ(keys[1].tangent_in.x, 5);
    EXPECT_FLOAT_EQ(keys[1].tangent_out.x, 5);
    EXPECT_FLOAT_EQ(keys[0].tangent_out.x, 10);
    EXPECT_FLOAT_EQ(keys[2].tangent_in.x, 10);
    EXPECT_EQ(keys[0].tangent_in.x, 0);
    EXPECT_EQ(keys[2].tangent_out.x, 0);

    // Uneven spacing scales the inner tangents by the frame ratios; tension shrinks them.
    auto uneven = vector_track({{0, 0}, {10, 10}, {40, 20}});
    uneven[1].tension = 0.5f;
    track_prepare(uneven.data());
    // g = 0.25: (0.25 * 10 + 0.25 * 10) * r, r_in = 10 / 40, r_out = 30 / 40
    EXPECT_FLOAT_EQ(uneven[1].tangent_in.x, 5 * 0.25f);
    EXPECT_FLOAT_EQ(uneven[1].tangent_out.x, 5 * 0.75f);
    // Continuity and bias weight the two sides differently.
    auto biased = vector_track({{0, 0}, {10, 10}, {20, 30}});
    biased[1].bias = 1;
    track_prepare(biased.data());
    EXPECT_FLOAT_EQ(biased[1].tangent_in.x, 5);  // g0 = 1, g1 = 0: r_in (K - P)
    EXPECT_FLOAT_EQ(biased[1].tangent_out.x, 5);
    // Repeated frames give a finite result instead of a division by zero.
    auto repeated = vector_track({{5, 0}, {5, 1}, {5, 2}});
    track_prepare(repeated.data());
    EXPECT_TRUE(std::isfinite(track_eval_vector(repeated.data(), 5).x));
    EXPECT_TRUE(std::isfinite(repeated[1].tangent_in.x));
}

TEST(Animate, RotationFloatAndMorphTracks) {
    std::vector<RotationKey> rot(2);
    rot[0] = {};
    rot[0].rotation = {1, 0, 0, 0};
    rot[1] = {};
    rot[1].frame = 10;
    const float h = 0.5f * 1.2f;
    rot[1].rotation = {-std::cos(h), 0, -std::sin(h), 0};  // opposite hemisphere
    link(rot);
    const Quat q = track_eval_rotation(rot.data(), 5);
    EXPECT_NEAR(q.w, -std::cos(h / 2), 1e-5);  // short arc, negated: same rotation
    EXPECT_NEAR(q.y, -std::sin(h / 2), 1e-5);
    EXPECT_EQ(track_eval_rotation(nullptr, 1).w, 1);

    std::vector<FloatKey> fl(2);
    fl[0] = {};
    fl[0].value = 40;
    fl[1] = {};
    fl[1].frame = 20;
    fl[1].value = 60;
    fl[1].ease_to = 1;  // float tracks ignore ease
    link(fl);
    EXPECT_FLOAT_EQ(track_eval_float(fl.data(), 5), 45);
    EXPECT_EQ(track_eval_float(nullptr, 5), 0);

    SceneObject a{}, b{};
    std::vector<MorphKey> morph(2);
    morph[0] = {};
    morph[0].target = &a;
    morph[1] = {};
    morph[1].frame = 10;
    morph[1].target = &b;
    link(morph);
    EXPECT_EQ(track_eval_morph(morph.data(), 9.9f).target, &a);
    EXPECT_EQ(track_eval_morph(morph.data(), 10).target, &b);
    EXPECT_EQ(track_eval_morph(nullptr, 1).target, nullptr);
}

TEST(Animate, ObjectMatrixRotatesScalesMovesThenParent) {
    std::vector<VectorKey> pos = vector_track({{0, 10}});
    std::vector<VectorKey> scale = vector_track({{0, 2}});
    scale[0].value = {2, 3, 4};
    std::vector<RotationKey> rot(1);
    rot[0] = {};
    quat_from_axis_angle(3.14159265f / 2, 0, 0, 1, rot[0].rotation);  // x -> y

    SceneObject parent{}, child{};
    parent.position_track = pos.data();
    child.rotation_track = rot.data();
    child.scale_track = scale.data();
    child.parent = &parent;
    object_update_matrix(&parent, 0);
    object_update_matrix(&child, 0);
    const Vector3 p = matrix_transform_point(child.world_matrix, {1, 0, 0});
    EXPECT_NEAR(p.x, 10, 1e-5);  // rotated to (0, 1, 0), scaled to (0, 3, 0), parent moves x
    EXPECT_NEAR(p.y, 3, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
}

TEST(Animate, CamerasLightsAndMaterialsFollowTracksOrKeepTheirValues) {
    Scene scene{};
    Camera cameras[2]{};
    Light light{};
    scene.cameras = cameras;
    scene.camera_count = 2;
    scene.lights = &light;
    scene.light_count = 1;
    cameras[0].position = {1, 2, 3};
    cameras[0].fov = 35;  // lens in millimetres from the block
    cameras[0].roll = 7;
    std::vector<FloatKey> fov(1);
    fov[0] = {};
    fov[0].value = 60;
    link(fov);
    cameras[1].fov_track = fov.data();
    auto target = vector_track({{0, 4}, {10, 8}});
    cameras[1].target_track = target.data();
    light.position = {5, 6, 7};
    light.colour = {1, 0.5f, 0.25f};

    scene_animate_cameras(&scene, 5);
    scene_animate_lights(&scene, 5);
    EXPECT_EQ(cameras[0].position.z, 3);
    EXPECT_EQ(cameras[0].roll, 7);
    EXPECT_EQ(cameras[0].fov, DEFAULT_FOV);
    EXPECT_EQ(cameras[1].fov, 60);
    EXPECT_FLOAT_EQ(cameras[1].target.x, 6);
    EXPECT_EQ(light.position.y, 6);
    EXPECT_EQ(light.colour.y, 0.5f);

    scene.material_count = 2;
    scene.materials[0].transparency = 1;
    scene.materials[0].mode = 0x41;
    scene.materials[1].mode = 0x01;
    scene_update_materials(&scene);
    scene_update_materials(&scene);
    EXPECT_EQ(scene.materials[0].mode, 0x41);
    EXPECT_EQ(scene.materials[1].mode, 0x01);
}

TEST(Animate, CameraViewLooksAlongTheTarget) {
    Camera camera{};
    camera.position = {1, 2, 3};
    camera.target = {4, 6, 3};  // d = (3, 4, 0), length 5
    camera_build_view(&camera);
    // The target lies on the camera's +z axis at distance 5.
    Vector3 t = matrix_transform_point(camera.view_matrix, camera.target);
    EXPECT_NEAR(t.x, 0, 1e-5);
    EXPECT_NEAR(t.y, 0, 1e-5);
    EXPECT_NEAR(t.z, 5, 1e-5);

    // Level target: pitch 0, so camera y is world y.
    camera.target = {1, 2, 13};
    camera.roll = 0;
    camera_build_view(&camera);
    EXPECT_NEAR(camera.view_matrix.m[9], 0, 1e-6);  // sin(pitch)
    EXPECT_NEAR(camera.view_matrix.m[5], 1, 1e-6);
    const Vector3 right = matrix_transform_point(camera.view_matrix, {2, 2, 3});
    EXPECT_NEAR(right.x, 1, 1e-6);  // world +x is camera right when looking down +z

    // Straight up: yaw 0, pitch 90 degrees; no NaN.
    camera.target = {1, 12, 3};
    camera_build_view(&camera);
    EXPECT_NEAR(camera.view_matrix.m[9], 1, 1e-6);
    for (int i = 0; i < 12; i++) EXPECT_TRUE(std::isfinite(camera.view_matrix.m[i]));

    // Roll turns the picture: looking down +z, world up lands at camera -x for +90 degrees
    // (R = -roll, row 0 = (cP sR, ...)) and at +x for -90.
    camera.target = {1, 2, 13};
    for (auto [roll, up_x] : {std::pair{90.0f, -1.0f}, {-90.0f, 1.0f}, {30.0f, -0.5f}}) {
        camera.roll = roll;
        camera_build_view(&camera);
        const Vector3 up = matrix_transform_point(camera.view_matrix, {1, 3, 3});
        EXPECT_NEAR(up.x, up_x, 1e-5) << "roll " << roll;
        EXPECT_NEAR(up.y, std::cos(roll * 3.14159265f / 180), 1e-5) << "roll " << roll;
    }
}

// A negative last_frame (damaged data) counts as 0: the scene stays at its first frame.
TEST(Animate, NegativeLastFrameCountsAsZero) {
    for (auto [last, length] : {std::pair{100, 100}, {0, 0}, {-5, 0}, {INT32_MIN, 0}, {INT32_MAX, INT32_MAX}}) {
        Scene scene{};
        scene.last_frame = last;
        EXPECT_EQ(scene_last_frame(&scene), length) << last;
    }
}

}  // namespace
