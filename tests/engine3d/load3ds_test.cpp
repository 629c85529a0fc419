// The .3ds loader on files made by the writer: what each record receives (axis exchange,
// texel mapping, materials, lights, cameras), the preparation step, the keyframer with its
// hierarchy, dummies, pivots and tracks, and plain files without a keyframer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "content/lib/pcx_write.h"
#include "engine3d/animate.h"
#include "engine3d/raster_driver.h"
#include "load3ds_fixture.h"

namespace {

// Each component must lie within eps of the expected value. Passing eps 0 demands exact equality,
// which is how the zero normal of an unused vertex is checked below.
void expect_vec(const Vector3& v, float x, float y, float z, float eps = 1e-5f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// The expected texel coordinates follow u * 255 and -v * 255: mapping (0.5, 0.25) gives 127.5 and
// -63.75.
TEST(Load3ds, MeshVerticesFacesMappingAndMaterials) {
    Scene3dsDesc d;
    // Material slots follow block order. "blue" carries a texture file and "red" has none, so its
    // texture_file reads back empty.
    d.materials = {{.name = "blue", .texture_file = "BLUE.JPG"}, {.name = "red"}};
    Mesh3dsDesc m;
    m.name = "quad";
    // Vertex 3 is file (0, 1, 3), which the engine holds as (0, 3, 1).
    m.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 0, 3}, {0, 1, 3}};
    m.faces = {{0, 1, 2}, {0, 2, 3}};
    // Only face 1 is grouped. Face 0 belongs to no group, and the test expects it on slot 0, the
    // first block.
    m.groups = {{"red", {1}}};
    m.mapping = {{0.5f, 0.25f}, {0, 0}, {1, 1}, {0, 1}};
    d.meshes = {m};
    const Loaded3ds r = read3ds(d);
    ASSERT_EQ(r.refusal, "");
    const Scene& s = *r.scene;
    ASSERT_EQ(s.object_count, 1);
    const SceneObject& o = s.objects[0];
    EXPECT_STREQ(o.name, "quad");
    EXPECT_EQ(o.vertex_count, 4);
    EXPECT_EQ(o.face_count, 2);
    expect_vec(o.vertices[3], 0, 3, 1);  // y and z exchanged
    EXPECT_EQ(o.face_indices[1].c, 3);
    EXPECT_EQ(o.has_mapping, 1);
    EXPECT_FLOAT_EQ(o.fill_vertices[0].u, 127.5f);
    EXPECT_FLOAT_EQ(o.fill_vertices[0].v, -63.75f);
    EXPECT_EQ(o.face_materials[0], 0);
    EXPECT_EQ(o.face_materials[1], 1);
    EXPECT_EQ(s.material_count, 2);
    EXPECT_STREQ(s.materials[0].texture_file, "BLUE.JPG");
    EXPECT_STREQ(s.materials[1].texture_file, "");

    // Preparation: face records, box, normals, face lists.
    EXPECT_EQ(s.prepared, 1);
    EXPECT_EQ(s.total_faces, 2);
    EXPECT_NE(s.visible_faces, nullptr);
    EXPECT_NE(s.deferred_faces, nullptr);
    // Prepared face records point into the scene's material array and into the object's own fill
    // vertices. Face 1 has indices (0, 2, 3), so its third vertex is fill vertex 3.
    EXPECT_EQ(o.faces[1].material, &s.materials[1]);
    EXPECT_EQ(o.faces[1].vertex[2], &o.fill_vertices[3]);
    // Box corners are indexed by bits: bit 1 picks max x, bit 2 max y, bit 4 max z. With
    // engine-space extents x 0..2, y 0..3, z 0..1, corner 0 is the all-minimum point.
    expect_vec(o.box_corners[0], 0, 0, 0);
    expect_vec(o.box_corners[1 + 2 + 4], 2, 3, 1);
    expect_vec(o.box_corners[1 + 4], 2, 0, 1);  // i = max x, j = min y, k = max z
    // Face 0 lies in the file's y = 0 plane, the engine's z = 0 plane.
    EXPECT_NEAR(std::fabs(o.face_normals[0].z), 1, 1e-6);
    // Vertex 3 is used only by face 1. Only its normal's length is checked, since the averaged
    // direction depends on the preparation step.
    EXPECT_NEAR(std::sqrt(o.vertex_normals[3].x * o.vertex_normals[3].x +
                          o.vertex_normals[3].y * o.vertex_normals[3].y +
                          o.vertex_normals[3].z * o.vertex_normals[3].z),
                1, 1e-5);
    // Mapped: texture coordinates are not replaced by the environment map.
    EXPECT_FLOAT_EQ(o.fill_vertices[0].u, 127.5f);
}

// Without mapping the coordinates come from the vertex normals. A normal with zero x and y gives
// the centre texel 128, 128 for every vertex of the face.
TEST(Load3ds, UnmappedMeshGetsEnvironmentCoordinatesFromNormals) {
    Scene3dsDesc d;
    // Engine-space triangle (0,0,0), (0,1,0), (1,0,0): normal (Pa - Pc) x (Pa - Pb) = (0, 0, 1).
    Mesh3dsDesc m = triangle_mesh("env", {0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    // A vertex no face uses keeps a zero normal, checked exactly, and a u of 0.
    m.vertices.push_back({5, 5, 5});  // used by no face
    d.meshes = {m};
    const Loaded3ds r = read3ds(d);
    ASSERT_EQ(r.refusal, "");
    const SceneObject& o = r.scene->objects[0];
    EXPECT_EQ(o.has_mapping, 0);
    expect_vec(o.face_normals[0], 0, 0, 1);
    for (int v = 0; v < 3; v++) {
        EXPECT_FLOAT_EQ(o.fill_vertices[v].u, 128.0f);
        EXPECT_FLOAT_EQ(o.fill_vertices[v].v, 128.0f);
    }
    expect_vec(o.vertex_normals[3], 0, 0, 0, 0);
    EXPECT_EQ(o.fill_vertices[3].u, 0);
}

TEST(Load3ds, MeshMatrixBringsVerticesIntoObjectSpace) {
    Scene3dsDesc d;
    // Local axes X = (0, 1, 0), Y = (-1, 0, 0), Z = (0, 0, 1) at (10, 20, 30), file space;
    // the object-space point (1, 0, 0) is stored at origin + X.
    Mesh3dsDesc m = triangle_mesh("moved", {10, 21, 30}, {10, 20, 30}, {9, 20, 30});
    // The file's points are expected back in object space through this frame. (10, 21, 30) minus
    // the origin is (0, 1, 0), which lies along X, so it becomes object (1, 0, 0). (9, 20, 30)
    // lies along Y.
    m.matrix = MeshMatrix3dsDesc{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 20, 30}};
    d.meshes = {m};
    const Loaded3ds r = read3ds(d);
    ASSERT_EQ(r.refusal, "");
    const SceneObject& o = r.scene->objects[0];
    expect_vec(o.vertices[0], 1, 0, 0);
    expect_vec(o.vertices[1], 0, 0, 0);
    expect_vec(o.vertices[2], 0, 0, 1);  // object (0, 1, 0) in file axes = engine (0, 0, 1)
}

// Transparency comes in float and in integer form. Each block is read through the group's extra
// slot at the front.
TEST(Load3ds, MaterialBlocksTransparencyAndGroupsBeforeBlocks) {
    Scene3dsDesc d;
    d.materials = {
        {.name = "clear0", .transparency = 0.0f},
        {.name = "clear25", .transparency = 25.0f},
        {.name = "int0", .transparency = 0.0f, .transparency_as_int = true},
        {.name = "int50", .transparency = 50.0f, .transparency_as_int = true},
        {.name = "tex", .texture_file = "wall.pcx"},
    };
    d.materials_after_objects = true;  // the face group comes before every material block
    Mesh3dsDesc m = triangle_mesh("t", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    m.groups = {{"tex", {0}}};
    d.meshes = {m};
    const Loaded3ds r = read3ds(d);
    ASSERT_EQ(r.refusal, "");
    const Scene& s = *r.scene;
    EXPECT_EQ(s.material_count, 5);  // blocks only
    // The group took slot 0 for a bare material of its name; the blocks follow it.
    EXPECT_STREQ(s.materials[0].name, "tex");
    EXPECT_STREQ(s.materials[0].texture_file, "");
    EXPECT_EQ(s.objects[0].face_materials[0], 0);
    // Any nonzero percentage, float or integer, sets the transparency flag to 1. Zero and an unset
    // value leave it 0, and no block picks a mode.
    const int expected[] = {0, 1, 0, 1, 0};
    for (int i = 0; i < 5; i++) {
        // Block i sits at slot 1 + i because the group claimed slot 0 first. The last block,
        // "tex", is therefore read at slot 5.
        EXPECT_STREQ(s.materials[1 + i].name, d.materials[i].name.c_str());
        EXPECT_EQ(s.materials[1 + i].transparency, expected[i]) << d.materials[i].name;
        EXPECT_EQ(s.materials[1 + i].mode, 0);
    }
    // The block keeps its file name, while the group's slot 0 stays bare.
    EXPECT_STREQ(s.materials[5].texture_file, "wall.pcx");
}

TEST(Load3ds, LightsAndCamerasInEngineSpace) {
    Scene3dsDesc d;
    // Positions exchange y and z, but colours keep their order. A colour written as bytes is
    // expected as byte / 255, so 0.2 arrives as 51 / 255.
    d.lights = {{.name = "sun", .position = {1, 2, 3}, .colour = {0.5f, 0.25f, 1}},
                {.name = "lamp", .position = {0, 0, 9}, .colour = {1, 0.2f, 0}, .colour_as_bytes = true}};
    // The target exchanges y and z as the position does. Roll and lens pass through unchanged, and
    // the lens lands in fov.
    d.cameras = {{.name = "cam", .position = {1, 2, 3}, .target = {4, 5, 6}, .roll = 12, .lens = 35}};
    const Loaded3ds r = read3ds(d);
    ASSERT_EQ(r.refusal, "");
    const Scene& s = *r.scene;
    ASSERT_EQ(s.light_count, 2);
    EXPECT_STREQ(s.lights[0].name, "sun");
    expect_vec(s.lights[0].position, 1, 3, 2);
    expect_vec(s.lights[0].colour, 0.5f, 0.25f, 1);
    expect_vec(s.lights[1].colour, 1, 51 / 255.0f, 0);
    ASSERT_EQ(s.camera_count, 1);
    const Camera& c = s.cameras[0];
    EXPECT_STREQ(c.name, "cam");
    expect_vec(c.position, 1, 3, 2);
    expect_vec(c.target, 4, 6, 5);
    EXPECT_EQ(c.roll, 12);
    EXPECT_EQ(c.fov, 35);  // the lens as loaded
    // A scene with only lights and cameras has no objects and so no roots.
    EXPECT_EQ(s.object_count, 0);
    EXPECT_EQ(s.root_count, 0);
}

// Two meshes in a hierarchy below a dummy: A (node 0) > dummy D (node 1) > B (node 2).
Scene3dsDesc hierarchy_scene() {
    // Shared by the keyframer test, the disk load test and the info tool test. It holds three
    // mesh-node levels plus camera, target and light nodes with tracks.
    Scene3dsDesc d;
    d.meshes = {triangle_mesh("A", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                triangle_mesh("B", {5, 6, 7}, {6, 6, 7}, {5, 7, 7})};
    d.cameras = {{.name = "cam", .position = {0, -10, 0}, .target = {0, 0, 0}}};
    d.lights = {{.name = "sun", .position = {0, 0, 10}}};
    d.first_frame = 2;
    d.last_frame = 80;
    Node3dsDesc a{.name = "A", .node_id = 0, .parent_id = -1};
    a.position = std::vector{key3(0, 1, 2, 3), key3(10, 4, 5, 6), key3(20, 7, 8, 9)};
    Key3dsDesc r0 = key3(0, 0, 0, 0);
    // value[0] is the angle in radians and value[1..3] the axis. Axis (0, 0, 1) in file space is
    // the engine's y.
    r0.value[0] = 3.14159265f / 2;
    r0.value[3] = 1;  // 90 degrees about the file's z
    // The second key repeats the same 90-degree increment. Only its frame and spline parameters
    // differ.
    Key3dsDesc r1 = r0;
    r1.frame = 10;
    r1.tension = 0.5f;
    r1.ease_from = 0.25f;
    a.rotation = std::vector{r0, r1};
    Node3dsDesc dummy{.name = DUMMY_NODE_NAME, .node_id = 1, .parent_id = 0};
    dummy.pivot = Vector3{0, 0, 0};
    dummy.instance_name = "D";
    dummy.scale = std::vector{key3(0, 2, 2, 2)};
    Node3dsDesc b{.name = "B", .node_id = 2, .parent_id = 1};
    b.pivot = Vector3{5, 6, 7};  // file space; the vertices move by its engine-space image
    b.morph = std::vector<Key3dsDesc>{};  // empty track: stays null
    // The camera node and the target node share the name "cam", so both attach their tracks to the
    // one camera.
    Node3dsDesc cam{.kind = Node3dsKind::camera, .name = "cam", .node_id = 3};
    cam.fov = std::vector{key1(0, 45), key1(10, 55)};
    cam.roll = std::vector{key1(0, 5)};
    // File (0, -10, 1) is expected back as engine (0, 1, -10).
    cam.position = std::vector{key3(0, 0, -10, 1)};
    Node3dsDesc target{.kind = Node3dsKind::target, .name = "cam", .node_id = 4};
    target.position = std::vector{key3(0, 1, 2, 3)};
    Node3dsDesc light{.kind = Node3dsKind::light, .name = "sun", .node_id = 5};
    light.position = std::vector{key3(0, 1, 2, 3)};
    light.colour = std::vector{key3(0, 0.1f, 0.2f, 0.3f)};
    d.nodes = {a, dummy, b, cam, target, light};
    return d;
}

TEST(Load3ds, KeyframerHierarchyDummiesPivotsAndTracks) {
    const Loaded3ds r = read3ds(hierarchy_scene());
    ASSERT_EQ(r.refusal, "");
    const Scene& s = *r.scene;
    EXPECT_EQ(s.first_frame, 2);
    EXPECT_EQ(s.last_frame, 80);
    // Meshes come first in file order; the dummy's object is appended after them at index 2.
    ASSERT_EQ(s.object_count, 3);
    const SceneObject& a = s.objects[0];
    const SceneObject& b = s.objects[1];
    const SceneObject& dummy = s.objects[2];
    EXPECT_STREQ(dummy.name, "D");
    EXPECT_EQ(dummy.is_dummy, 1);
    EXPECT_EQ(dummy.node_id, 1);
    EXPECT_EQ(dummy.parent_id, 0);
    EXPECT_EQ(b.node_id, 2);
    EXPECT_EQ(b.parent_id, 1);
    EXPECT_EQ(a.parent_id, -1);

    // Only A has parent -1 among the objects. Camera, target and light nodes make no objects and
    // so no roots.
    ASSERT_EQ(s.root_count, 1);
    EXPECT_EQ(s.roots[0], &a);
    ASSERT_EQ(a.child_count, 1);
    EXPECT_EQ(a.children[0], &dummy);
    ASSERT_EQ(dummy.child_count, 1);
    EXPECT_EQ(dummy.children[0], &b);
    EXPECT_EQ(b.parent, &dummy);
    EXPECT_EQ(b.child_count, 0);
    EXPECT_EQ(s.total_faces, 2);  // dummies have no faces

    // B's pivot (5, 7, 6) in engine space is subtracted from its vertices.
    expect_vec(b.vertices[0], 0, 0, 0);
    // B's file vertex (5, 7, 7) minus the pivot (5, 6, 7) is (0, 1, 0), which is engine (0, 0, 1).
    expect_vec(b.vertices[2], 0, 0, 1);

    ASSERT_NE(a.position_track, nullptr);
    // File key (4, 5, 6) is expected as engine (4, 6, 5).
    expect_vec(a.position_track[1].value, 4, 6, 5);
    EXPECT_EQ(a.position_track[2].frame, 20);
    // Keys sit in one array but are also chained by prev and next. The last key ends the chain
    // with a null next.
    EXPECT_EQ(a.position_track[2].next, nullptr);
    EXPECT_EQ(a.position_track[2].prev, &a.position_track[1]);
    EXPECT_NE(a.position_track[1].tangent_out.x, 0);  // tangents prepared
    // Rotation increments accumulate: 90 then 180 degrees about the engine's y axis.
    ASSERT_NE(a.rotation_track, nullptr);
    const Quat& q1 = a.rotation_track[1].rotation;
    // A 180-degree turn about y has w = cos 90° = 0, so |y| is 1 whatever the sign.
    EXPECT_NEAR(std::fabs(q1.y), 1, 1e-5);
    // The first key alone is 90 degrees, so y = sin 45° = sqrt(0.5).
    EXPECT_NEAR(a.rotation_track[0].rotation.y, std::sqrt(0.5f), 1e-5);
    EXPECT_FLOAT_EQ(a.rotation_track[1].tension, 0.5f);
    EXPECT_FLOAT_EQ(a.rotation_track[1].ease_from, 0.25f);
    // The description never sets continuity, so it reads back as 0.
    EXPECT_EQ(a.rotation_track[1].continuity, 0);
    ASSERT_NE(dummy.scale_track, nullptr);
    EXPECT_EQ(b.morph_track, nullptr);

    const Camera& c = s.cameras[0];
    ASSERT_NE(c.fov_track, nullptr);
    // Fov keys keep their raw values; the key at frame 10 holds 55.
    EXPECT_EQ(c.fov_track[1].value, 55);
    EXPECT_EQ(c.roll_track[0].value, 5);
    expect_vec(c.position_track[0].value, 0, 1, -10);
    // Target key (1, 2, 3) is expected as engine (1, 3, 2).
    expect_vec(c.target_track[0].value, 1, 3, 2);
    const Light& l = s.lights[0];
    expect_vec(l.position_track[0].value, 1, 3, 2);
    expect_vec(l.colour_track[0].value, 0.1f, 0.2f, 0.3f);  // colours keep their order
}

TEST(Load3ds, PlainMeshFileHasEveryObjectAsRoot) {
    // No keyframer section at all, and one that names no object (segment and camera only).
    for (bool keyframer : {false, true}) {
        Scene3dsDesc d;
        d.meshes = {triangle_mesh("one", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                    triangle_mesh("two", {0, 0, 0}, {1, 0, 0}, {0, 0, 1})};
        d.keyframer = keyframer;
        const Loaded3ds r = read3ds(d);
        ASSERT_EQ(r.refusal, "");
        const Scene& s = *r.scene;
        EXPECT_EQ(s.first_frame, 0);
        // With the section present, the expected segment end is 100. Without it both frames stay
        // 0.
        EXPECT_EQ(s.last_frame, keyframer ? 100 : 0);
        ASSERT_EQ(s.root_count, 2) << keyframer;
        for (int i = 0; i < 2; i++) {
            const SceneObject& o = s.objects[i];
            EXPECT_EQ(s.roots[i], &o);
            EXPECT_EQ(o.parent_id, -1);
            // Objects no node names keep node id 0 and no tracks.
            EXPECT_EQ(o.node_id, 0);
            EXPECT_EQ(o.child_count, 0);
            EXPECT_EQ(o.parent, nullptr);
            EXPECT_EQ(o.position_track, nullptr);
            EXPECT_EQ(o.rotation_track, nullptr);
        }
    }
}

TEST(Load3ds, ObjectsTheKeyframerNeverNamesStayOutOfTheHierarchy) {
    Scene3dsDesc d;
    d.meshes = {triangle_mesh("named", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                triangle_mesh("stray", {0, 0, 0}, {1, 0, 0}, {0, 0, 1})};
    // Only "named" gets a node. "stray" is left with its defaults.
    d.nodes = {{.name = "named", .node_id = 0, .parent_id = -1}};
    const Loaded3ds r = read3ds(d);
    ASSERT_EQ(r.refusal, "");
    const Scene& s = *r.scene;
    // An object the keyframer never names is neither a root nor a child, so two meshes yield one
    // root.
    ASSERT_EQ(s.root_count, 1);
    EXPECT_EQ(s.roots[0], &s.objects[0]);
    EXPECT_EQ(s.objects[0].child_count, 0);  // node 0 does not adopt the stray (parent_id 0)
    EXPECT_EQ(s.objects[1].parent, nullptr);
    EXPECT_EQ(s.objects[1].child_count, 0);
}

TEST(Load3ds, DummyInstanceNameIsFoundAnywhereInItsNode) {
    // Only the name standing right after a pivot used to count: elsewhere the dummy was
    // dropped, its track went to the previous object, and as the first node the file was
    // refused.
    using Place = InstanceName3dsPlace;
    // Four placements of the instance name, with and without a pivot, with the dummy first or
    // second: sixteen cases in all.
    for (Place place : {Place::before_header, Place::after_header, Place::after_pivot, Place::after_tracks})
        for (bool pivot : {false, true})
            for (bool dummy_first : {false, true}) {
                SCOPED_TRACE(testing::Message() << "place " << int(place) << " pivot " << pivot
                                                << " first " << dummy_first);
                Scene3dsDesc d;
                d.meshes = {triangle_mesh("A", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                            triangle_mesh("B", {0, 0, 0}, {1, 0, 0}, {0, 0, 1})};
                // With the dummy first, A hangs below the dummy; otherwise the dummy hangs below
                // A. B is always the dummy's child.
                Node3dsDesc a{.name = "A", .node_id = 0, .parent_id = int16_t(dummy_first ? 1 : -1)};
                Node3dsDesc dummy{.name = DUMMY_NODE_NAME, .node_id = 1, .parent_id = int16_t(dummy_first ? -1 : 0)};
                dummy.instance_name = "D";
                dummy.instance_name_place = place;
                if (pivot) dummy.pivot = Vector3{4, 5, 6};
                dummy.position = std::vector{key3(0, 1, 2, 3)};
                Node3dsDesc b{.name = "B", .node_id = 2, .parent_id = 1};
                d.nodes = dummy_first ? std::vector{dummy, a, b} : std::vector{a, dummy, b};
                const Loaded3ds r = read3ds(d);
                ASSERT_EQ(r.refusal, "");
                const Scene& s = *r.scene;
                ASSERT_EQ(s.object_count, 3);
                // The dummy's object follows the two meshes at index 2.
                const SceneObject& made = s.objects[2];
                EXPECT_STREQ(made.name, "D");
                EXPECT_EQ(made.is_dummy, 1);
                EXPECT_EQ(made.node_id, 1);
                EXPECT_EQ(made.parent_id, dummy.parent_id);
                ASSERT_NE(made.position_track, nullptr);
                expect_vec(made.position_track[0].value, 1, 3, 2);
                // The dummy's position track stays on the dummy and never reaches A.
                EXPECT_EQ(s.objects[0].position_track, nullptr);
                // A's file vertex (1, 0, 0) stays where it was despite the dummy's pivot (4, 5,
                // 6).
                expect_vec(s.objects[0].vertices[1], 1, 0, 0);  // the dummy's pivot moved no mesh
                // B links to the dummy's object by node number 1.
                EXPECT_EQ(s.objects[1].parent, &made);
            }
}

TEST(Load3ds, DummyWithoutInstanceNameMakesNoObject) {
    Scene3dsDesc d;
    d.meshes = {triangle_mesh("A", {0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
    Node3dsDesc a{.name = "A", .node_id = 0};
    Node3dsDesc dummy{.name = DUMMY_NODE_NAME, .node_id = 1, .parent_id = 0};
    dummy.position = std::vector{key3(0, 1, 2, 3)};
    d.nodes = {a, dummy};
    const Loaded3ds r = read3ds(d);
    ASSERT_EQ(r.refusal, "");
    const Scene& s = *r.scene;
    // A dummy without an instance name adds no object, so only A exists.
    EXPECT_EQ(s.object_count, 1);
    // The node's track goes to the object the previous header selected.
    ASSERT_NE(s.objects[0].position_track, nullptr);
    // File key (1, 2, 3) lands on A as engine (1, 3, 2).
    expect_vec(s.objects[0].position_track[0].value, 1, 3, 2);
}

TEST(Load3ds, PivotsAndTracksBeforeAnyMatchedHeaderAreSkipped) {
    // Each was a refusal of the whole file; the node that matches after it still loads.
    Node3dsDesc object{.name = "nobody"};
    object.pivot = Vector3{1, 1, 1};
    object.position = std::vector{key3(0, 1, 1, 1)};
    object.rotation = std::vector{key3(0, 1, 0, 0)};
    object.scale = std::vector{key3(0, 2, 2, 2)};
    Node3dsDesc camera{.kind = Node3dsKind::camera, .name = "nocam"};
    camera.position = std::vector{key3(0, 1, 1, 1)};
    camera.fov = std::vector{key1(0, 40)};
    camera.roll = std::vector{key1(0, 5)};
    Node3dsDesc target{.kind = Node3dsKind::target, .name = "nocam"};
    target.position = std::vector{key3(0, 1, 1, 1)};
    Node3dsDesc light{.kind = Node3dsKind::light, .name = "nolight"};
    light.position = std::vector{key3(0, 1, 1, 1)};
    light.colour = std::vector{key3(0, 1, 1, 1)};
    // Each unmatched node comes right before the node for "t", whose data must still arrive
    // intact.
    for (const Node3dsDesc& unmatched : {object, camera, target, light}) {
        SCOPED_TRACE(unmatched.name + " " + std::to_string(int(unmatched.kind)));
        Scene3dsDesc d;
        d.meshes = {triangle_mesh("t", {0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
        Node3dsDesc t{.name = "t", .node_id = 1};
        t.position = std::vector{key3(0, 7, 8, 9)};
        d.nodes = {unmatched, t};
        const Loaded3ds r = read3ds(d);
        ASSERT_EQ(r.refusal, "");
        const SceneObject& o = r.scene->objects[0];
        ASSERT_NE(o.position_track, nullptr);
        // t's own file key (7, 8, 9) is expected as engine (7, 9, 8).
        expect_vec(o.position_track[0].value, 7, 9, 8);
        // The unmatched node's scale track did not land on t.
        EXPECT_EQ(o.scale_track, nullptr);
        // The unmatched node's pivot did not move t's vertices.
        expect_vec(o.vertices[1], 1, 0, 0);
    }
}

TEST(Load3ds, SameNamedMeshesShareNodeNumbersAndTheLaterTakesTracks) {
    Scene3dsDesc d;
    d.meshes = {triangle_mesh("twin", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                triangle_mesh("twin", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}),
                triangle_mesh("kid", {0, 0, 0}, {1, 0, 0}, {0, 0, 1})};
    Node3dsDesc twin{.name = "twin", .node_id = 4, .parent_id = -1};
    twin.position = std::vector{key3(0, 1, 1, 1)};
    // "kid" names parent 4, the node number both twins carry.
    d.nodes = {twin, {.name = "kid", .node_id = 5, .parent_id = 4}};
    const Loaded3ds r = read3ds(d);
    ASSERT_EQ(r.refusal, "");
    const Scene& s = *r.scene;
    // The one header naming "twin" gives node id 4 to both meshes of that name.
    EXPECT_EQ(s.objects[0].node_id, 4);
    EXPECT_EQ(s.objects[1].node_id, 4);
    // Only the later twin holds the position track; the earlier one has none.
    EXPECT_EQ(s.objects[0].position_track, nullptr);
    EXPECT_NE(s.objects[1].position_track, nullptr);
    // The child is linked once, to the first twin, so parent and children agree.
    EXPECT_EQ(s.root_count, 2);
    EXPECT_EQ(s.objects[0].child_count, 1);
    EXPECT_EQ(s.objects[1].child_count, 0);
    EXPECT_EQ(s.objects[2].parent, &s.objects[0]);
}

TEST(Load3ds, MorphKeysMarkTheirTargets) {
    Scene3dsDesc d;
    d.meshes = {triangle_mesh("base", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                triangle_mesh("shape", {0, 0, 0}, {1, 0, 0}, {0, 1, 1})};
    Node3dsDesc base{.name = "base", .node_id = 0};
    Key3dsDesc k0, k1;
    // The first key, at frame 0, names the node's own mesh; the second, at frame 10, names
    // "shape".
    k0.morph_target = "base";
    k1.frame = 10;
    k1.morph_target = "shape";
    base.morph = std::vector{k0, k1};
    d.nodes = {base, {.name = "shape", .node_id = 1}};
    const Loaded3ds r = read3ds(d);
    ASSERT_EQ(r.refusal, "");
    const Scene& s = *r.scene;
    // Morph keys resolve their target names to object pointers.
    EXPECT_EQ(s.objects[0].morph_track[1].target, &s.objects[1]);
    EXPECT_EQ(s.objects[0].is_morph_target, 0);  // naming itself does not hide it
    EXPECT_EQ(s.objects[1].is_morph_target, 1);
}

// Scene descriptions that a loader must refuse, each with a word of the expected line.
struct Refusal {
    // Each case pairs a label, the raw bytes and a fragment the refusal text must contain. The
    // status defaults to malformed.
    const char* what;
    std::vector<uint8_t> bytes;
    const char* expected;
    Load3dsStatus status = Load3dsStatus::malformed;
};

// Returns a copy of the writer's buffer.
std::vector<uint8_t> bytes_of(Chunk3dsWriter& w) { return w.bytes; }

std::vector<Refusal> refusals() {
    std::vector<Refusal> out;
    const Mesh3dsDesc tri = triangle_mesh("t", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // Builds a one-triangle scene, applies the case's edit, then writes it.
    auto with_mesh = [&](auto edit) {
        Scene3dsDesc d;
        d.meshes = {tri};
        edit(d);
        return write3ds(d);
    };
    // An empty buffer is refused as not_3ds rather than malformed.
    out.push_back({"empty file", {}, "Not a valid 3ds file", Load3dsStatus::not_3ds});
    // Eight bytes of another format are also refused as not_3ds.
    out.push_back({"other format", {0x89, 'P', 'N', 'G', 0, 0, 0, 0}, "Not a valid 3ds file",
                   Load3dsStatus::not_3ds});
    {
        auto b = with_mesh([](Scene3dsDesc&) {});
        // Cutting three bytes leaves the last declared lengths reaching past the data.
        b.resize(b.size() - 3);
        out.push_back({"truncated file", b, "past its parent's end"});
    }
    {
        Chunk3dsWriter w;
        chunk3ds_begin(w, CHUNK_MAIN);
        chunk3ds_u16(w, CHUNK_MESH_DATA);
        chunk3ds_u32(w, 2);  // below 6: the walk would never advance
        chunk3ds_end(w);
        out.push_back({"chunk length below 6", bytes_of(w), "below 6"});
    }
    {
        Chunk3dsWriter w;
        chunk3ds_begin(w, CHUNK_MAIN);
        chunk3ds_begin(w, CHUNK_MESH_DATA);
        chunk3ds_u16(w, CHUNK_NAMED_OBJECT);
        chunk3ds_u32(w, 1000);  // past the mesh-data chunk
        chunk3ds_end(w);
        chunk3ds_end(w);
        out.push_back({"child past parent", bytes_of(w), "past its parent's end"});
    }
    {
        Chunk3dsWriter w;
        chunk3ds_begin(w, CHUNK_MAIN);
        chunk3ds_begin(w, CHUNK_MESH_DATA);
        chunk3ds_begin(w, CHUNK_NAMED_OBJECT);
        chunk3ds_string(w, "t");
        chunk3ds_begin(w, CHUNK_TRIANGLE_MESH);
        chunk3ds_begin(w, CHUNK_VERTICES);
        chunk3ds_u16(w, 50);  // 50 vertices, data for one
        chunk3ds_vector(w, {0, 0, 0});
        // These close the vertices, triangle mesh, named object and mesh data chunks; the next
        // line closes main.
        for (int i = 0; i < 4; i++) chunk3ds_end(w);
        chunk3ds_end(w);
        out.push_back({"vertex count beyond data", bytes_of(w), "exceeds its data"});
    }
    {
        Scene3dsDesc d;
        Mesh3dsDesc m = tri;
        // Index 3 with only three vertices, which are numbered 0 to 2.
        m.faces = {{0, 1, 3}};
        d.meshes = {m};
        out.push_back({"face index beyond vertices", write3ds(d), "beyond its 3 vertices"});
    }
    {
        Scene3dsDesc d;
        Mesh3dsDesc m = tri;
        // The group names face 1 of a one-face mesh.
        m.groups = {{"x", {0, 1}}};
        d.meshes = {m};
        out.push_back({"face group beyond faces", write3ds(d), "names face 1"});
    }
    {
        Scene3dsDesc d;
        Mesh3dsDesc m = tri;
        // Four texture coordinates for three vertices.
        m.mapping = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
        d.meshes = {m};
        out.push_back({"mapping beyond vertices", write3ds(d), "4 texture coordinates"});
    }
    {
        Chunk3dsWriter w;
        chunk3ds_begin(w, CHUNK_MAIN);
        chunk3ds_begin(w, CHUNK_MESH_DATA);
        chunk3ds_begin(w, CHUNK_VERTICES);
        // A vertex chunk directly inside mesh data, with no named object around it.
        chunk3ds_u16(w, 0);
        chunk3ds_end(w);
        chunk3ds_end(w);
        chunk3ds_end(w);
        out.push_back({"mesh chunk before any mesh", bytes_of(w), "before any mesh object"});
    }
    {
        Scene3dsDesc d;
        d.meshes = {tri};
        // 256 characters, one past the limit the refusal names.
        d.meshes[0].name = std::string(256, 'n');
        out.push_back({"name over 255 characters", write3ds(d), "longer than 255"});
    }
    {
        Scene3dsDesc d;
        // One block more than MAX_MATERIALS; the expected text puts that limit at 100.
        for (int i = 0; i <= MAX_MATERIALS; i++) d.materials.push_back({.name = std::string("m").append(std::to_string(i))});
        out.push_back({"more material blocks than slots", write3ds(d), "more than 100"});
    }
    {
        Scene3dsDesc d;
        Mesh3dsDesc m = tri;
        // Each group names a distinct material, so the groups alone ask for one slot more than
        // MAX_MATERIALS.
        for (int i = 0; i < MAX_MATERIALS + 1; i++) m.groups.push_back({std::string("g").append(std::to_string(i)), {0}});
        d.meshes = {m};
        out.push_back({"more material slots from groups", write3ds(d), "beyond the 100 material slots"});
    }
    {
        auto b = with_mesh([](Scene3dsDesc& d) {
            Node3dsDesc n{.name = "t"};
            Key3dsDesc k;
            k.morph_target = "ghost";
            n.morph = std::vector{k};
            d.nodes = {n};
        });
        // An unknown morph target has its own status, bad_morph, and a shorter text.
        out.push_back({"morph key naming an unknown object", b, "invalid 3ds file", Load3dsStatus::bad_morph});
    }
    {
        Chunk3dsWriter w;
        chunk3ds_begin(w, CHUNK_MAIN);
        chunk3ds_begin(w, CHUNK_MESH_DATA);
        chunk3ds_begin(w, CHUNK_NAMED_OBJECT);
        chunk3ds_string(w, "t");
        chunk3ds_begin(w, CHUNK_TRIANGLE_MESH);
        // These close the triangle mesh, named object and mesh data, leaving main open for the
        // keyframer.
        for (int i = 0; i < 3; i++) chunk3ds_end(w);
        chunk3ds_begin(w, CHUNK_KEYFRAMER);
        chunk3ds_begin(w, CHUNK_OBJECT_NODE);
        chunk3ds_begin(w, CHUNK_NODE_HEADER);
        chunk3ds_string(w, "t");
        // Three zero words follow the node name in the header.
        for (int i = 0; i < 3; i++) chunk3ds_u16(w, 0);
        chunk3ds_end(w);
        chunk3ds_begin(w, CHUNK_POSITION_TRACK);
        chunk3ds_u16(w, 0);
        chunk3ds_u32(w, 0);
        chunk3ds_u32(w, 0);
        chunk3ds_u32(w, 0x40000000);  // a billion keys in a few bytes
        // These close the track, the object node, the keyframer and main.
        for (int i = 0; i < 4; i++) chunk3ds_end(w);
        out.push_back({"key count beyond data", bytes_of(w), "exceeds its data"});
    }
    {
        Chunk3dsWriter w;
        // 200 main chunks nested inside one another.
        for (int i = 0; i < 200; i++) chunk3ds_begin(w, CHUNK_MAIN);
        for (int i = 0; i < 200; i++) chunk3ds_end(w);
        out.push_back({"nesting without end", bytes_of(w), "nested too deep"});
    }
    {
        Scene3dsDesc d;
        // NaN is written as a vertex coordinate.
        d.meshes = {triangle_mesh("t", {0, 0, 0}, {1, 0, 0}, {0, NAN, 0})};
        out.push_back({"NaN coordinate", write3ds(d), "not a finite number"});
    }
    return out;
}

// Each refusal must carry the expected status and contain its fragment on a single line.
TEST(Load3ds, MalformedFilesAreRefusedWithOneLine) {
    for (const Refusal& c : refusals()) {
        const Loaded3ds r = read3ds(c.bytes);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NE(r.refusal.find(c.expected), std::string::npos)
            << c.what << ": got \"" << r.refusal << "\"";
        EXPECT_EQ(r.refusal.find('\n'), std::string::npos) << c.what;
    }
}

TEST_F(Load3dsFile, LoadsFromDisk) {
    const std::string path = write("scene.3ds", write3ds(hierarchy_scene()));
    Scene scene{};
    // Loading from a path reads the file and also runs preparation.
    scene_load_3ds(path.c_str(), &scene);
    EXPECT_EQ(scene.object_count, 3);
    EXPECT_EQ(scene.prepared, 1);
}

TEST_F(Load3dsFile, FailuresPrintTheirLineAndExitWithOne) {
    const std::string missing = (dir / "missing.3ds").string();
    // Bytes that are not a 3ds file, so the load ends with a file error.
    const std::string bad = write("bad.3ds", {'n', 'o', 'p', 'e', 0, 0, 0, 0});
    Scene3dsDesc d;
    d.meshes = {triangle_mesh("t", {0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
    // Vertex index 9 on a three-vertex mesh.
    d.meshes[0].faces = {{0, 1, 9}};
    const std::string broken = write("broken.3ds", write3ds(d));
    Node3dsDesc morphing{.name = "t"};
    Key3dsDesc ghost;
    ghost.morph_target = "ghost";
    morphing.morph = std::vector{ghost};
    // The faces are made valid again, so only the unknown morph target can fail.
    d.meshes[0].faces = {{0, 1, 2}};
    d.nodes = {morphing};
    const std::string bad_morph = write("morph.3ds", write3ds(d));
    // Threadsafe death tests re-run the program for each child instead of forking the current
    // state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The lines go to standard output; the child sends it to standard error to be matched.
    auto load = [](const std::string& path) {
        dup2(2, 1);
        static Scene scene;
        scene_load_3ds(path.c_str(), &scene);
    };
    EXPECT_EXIT(load(missing), ::testing::ExitedWithCode(1),
                "FILE ERROR: 3ds file doesn't exist \\(.*missing.3ds\\)\n");
    EXPECT_EXIT(load(bad), ::testing::ExitedWithCode(1),
                "FILE ERROR: Not a valid 3ds file \\(.*bad.3ds\\)\n");
    EXPECT_EXIT(load(broken), ::testing::ExitedWithCode(1),
                "3ds error: face 0 of \"t\" uses a vertex beyond its 3 vertices \\(.*broken.3ds\\)\n");
    // Unlike the other failures, the morph line ends without the file path.
    EXPECT_EXIT(load(bad_morph), ::testing::ExitedWithCode(1), "3ds error: invalid 3ds file\n");
}

#ifdef VIRRTOOL_PATH
TEST_F(Load3dsFile, InfoToolDescribesTheLoadedScene) {
    Scene3dsDesc d = hierarchy_scene();
    // The texture name holds a quote, so the expected output shows it escaped.
    d.materials = {{.name = "glass", .texture_file = "a\"b.pcx", .transparency = 30.0f}};
    // The "extra" group names no faces, yet it is listed as a material of its own.
    d.meshes[0].groups = {{"glass", {0}}, {"extra", {}}};
    const std::string path = write("info.3ds", write3ds(d));
    int status = -1;
    const std::string out = run_virrtool("3ds-info " + path, status);
    EXPECT_EQ(status, 0) << out;
    for (const char* expected : {
             "\"first_frame\": 2,", "\"last_frame\": 80,", "\"material_count\": 1,",
             "{\"name\": \"B\", \"vertices\": 3, \"faces\": 1, \"dummy\": false, \"node_id\": 2, "
             "\"parent_id\": 1, \"parent\": \"D\", \"mapped\": false, \"instance_of\": null, \"box\": [[",
             "\"parent\": null",
             "{\"name\": \"cam\", \"position\": [0, 0, -10], \"target\": [0, 0, 0], \"roll\": 0, \"fov\": 50}",
             "{\"name\": \"sun\", \"position\": [0, 10, 0], \"colour\": [1, 1, 1]}",
             "{\"name\": \"glass\", \"texture\": \"a\\\"b.pcx\", \"transparent\": true}",
             "{\"name\": \"extra\", \"texture\": \"\", \"transparent\": false}",
         })
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;

    Scene3dsDesc broken;
    broken.meshes = {triangle_mesh("t", {0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
    // Face 4 of a one-face mesh.
    broken.meshes[0].groups = {{"m", {4}}};
    const std::string bad = write("bad.3ds", write3ds(broken));
    const std::string refusal = run_virrtool("3ds-info " + bad, status);
    EXPECT_EQ(status, 1);
    // Exit status 1, and the whole output is exactly one line prefixed with the tool's name.
    EXPECT_EQ(refusal, "virrtool 3ds-info: 3ds error: face group \"m\" names face 4 of 1 in \"t\" (" + bad + ")\n");
}
#endif

TEST(Load3dsTextures, EveryMaterialGoesToTheDriverWithItsPath) {
    // Static because a lambda without captures is needed to convert to the driver's function
    // pointer.
    static std::vector<std::string> calls;
    calls.clear();
    RasterDriver fake{};
    fake.load_material = [](Material* m, const char* file_name) {
        calls.push_back(std::string(m->name) + "=" + file_name);
    };
    // The global driver is swapped for the fake and restored before any assertion can return
    // early.
    RasterDriver* saved = current_driver;
    current_driver = &fake;
    Scene scene{};
    scene.material_count = 2;
    std::strcpy(scene.materials[0].name, "a");
    std::strcpy(scene.materials[0].texture_file, "WALL.PCX");
    std::strcpy(scene.materials[1].name, "b");
    scene.materials[2].texture_file[0] = 'x';  // beyond material_count: not loaded
    // The prefix goes in front of each texture name. A material without a texture file still gets
    // a call, with the bare prefix.
    scene_load_textures(&scene, "data\\");
    current_driver = saved;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "a=data\\WALL.PCX");
    EXPECT_EQ(calls[1], "b=data\\");
}

}  // namespace
