// Mesh instances: keyframer object nodes that place one mesh several times. Each further
// node gets its own object that shares the mesh's geometry, animates and links on its own,
// is drawn, and is listed by virrtool 3ds-info with its world-space box.
#include <gtest/gtest.h>

#include <string>

#include "load3ds_fixture.h"
#include "render_fixture.h"

namespace {

// "box" placed four times: by node 0 (the mesh's own), then as "b2" (a root), "b3" (a child
// of b2) and once more without an instance name below b3, with a pivot of its own. "solo"
// has one node and stays as it is.
Scene3dsDesc instanced_scene() {
    Scene3dsDesc d;
    Mesh3dsDesc box;
    box.name = "box";
    box.vertices = {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2}};
    box.faces = {{0, 1, 2}, {0, 1, 3}};
    d.meshes = {box, triangle_mesh("solo", {0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
    auto place = [](const char* instance, int16_t node, int16_t parent, Vector3 pivot, float x) {
        Node3dsDesc n{.name = "box", .node_id = node, .parent_id = parent};
        if (instance) n.instance_name = instance;
        n.pivot = pivot;
        n.position = std::vector{key3(0, x, 0, 0)};
        return n;
    };
    d.nodes = {place(nullptr, 0, -1, {1, 1, 1}, 0), {.name = "solo", .node_id = 4},
               place("b2", 1, -1, {1, 1, 1}, 10), place("b3", 2, 1, {1, 1, 1}, 20),
               place(nullptr, 3, 2, {1, 1, 0}, 30)};
    return d;
}

TEST(Load3dsInstances, EachFurtherNodeOfAPlacedMeshGetsItsOwnObject) {
    // All four nodes used to land on the one "box" object, which kept the last tracks.
    const Loaded3ds r = read3ds(instanced_scene());
    ASSERT_EQ(r.refusal, "");
    const Scene& s = *r.scene;
    ASSERT_EQ(s.object_count, 5);
    const SceneObject& box = s.objects[0];
    EXPECT_EQ(s.objects[1].instance_of, nullptr);  // "solo"
    EXPECT_EQ(box.instance_of, nullptr);
    EXPECT_EQ(s.total_faces, 4 * 2 + 1);
    const char* names[] = {"b2", "b3", "box"};
    const int16_t parents[] = {-1, 1, 2};
    for (int i = 0; i < 3; i++) {
        const SceneObject& o = s.objects[2 + i];
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(o.name, names[i]);
        EXPECT_EQ(o.instance_of, &box);
        EXPECT_EQ(o.node_id, 1 + i);
        EXPECT_EQ(o.parent_id, parents[i]);
        EXPECT_EQ(o.is_dummy, 0);
        ASSERT_NE(o.position_track, nullptr);
        EXPECT_EQ(o.position_track[0].value.x, 10.0f * (i + 1));
        // The geometry is the mesh's; what the renderer writes per frame is the instance's own.
        EXPECT_EQ(o.vertex_count, 4);
        EXPECT_EQ(o.face_count, 2);
        EXPECT_EQ(o.face_indices, box.face_indices);
        EXPECT_EQ(o.face_normals, box.face_normals);
        EXPECT_EQ(o.vertex_normals, box.vertex_normals);
        EXPECT_EQ(o.face_materials, box.face_materials);
        EXPECT_NE(o.fill_vertices, box.fill_vertices);
        EXPECT_NE(o.faces, box.faces);
        EXPECT_EQ(o.faces[1].vertex[2], &o.fill_vertices[3]);
        EXPECT_EQ(o.faces[1].material, box.faces[1].material);
        EXPECT_EQ(o.fill_vertices[3].u, box.fill_vertices[3].u);
        EXPECT_EQ(o.fill_vertices[3].v, box.fill_vertices[3].v);
    }
    ASSERT_NE(box.position_track, nullptr);
    EXPECT_EQ(box.position_track[0].value.x, 0.0f);
    // The same pivot shares the moved vertices; another pivot moves a copy by its own.
    EXPECT_EQ(s.objects[2].vertices, box.vertices);
    const SceneObject& last = s.objects[4];
    ASSERT_NE(last.vertices, box.vertices);
    for (int v = 0; v < 4; v++) {
        EXPECT_EQ(last.vertices[v].x, box.vertices[v].x);
        EXPECT_EQ(last.vertices[v].y, box.vertices[v].y + 1);  // file z pivot 0 instead of 1
        EXPECT_EQ(last.vertices[v].z, box.vertices[v].z);
    }
    EXPECT_EQ(last.box_corners[0].y, box.box_corners[0].y + 1);
    // Linked by their own node numbers.
    ASSERT_EQ(s.root_count, 3);  // box, solo, b2
    EXPECT_EQ(s.objects[3].parent, &s.objects[2]);
    EXPECT_EQ(last.parent, &s.objects[3]);
}

TEST(Load3dsInstances, TheRendererDrawsEachInstance) {
    using namespace render_test;
    Scene3dsDesc d;
    d.materials = {{"mat", "", std::nullopt, false}};
    d.meshes = {square("sq", 0.5f, 0, "mat")};
    d.cameras = {camera_at(5)};
    Node3dsDesc left{.name = "sq", .node_id = 0};
    left.position = std::vector{key3(0, -1.2f, 0, 0)};
    Node3dsDesc right{.name = "sq", .node_id = 1};
    right.instance_name = "right";
    right.position = std::vector{key3(0, 1.2f, 0, 0)};
    d.nodes = {left, right};
    Scene* scene = scene_from(d);
    scene->materials[0].mode = 2;
    Frame frame(64, 48);
    scene_render(scene, scene->cameras, 0, &frame.image);
    EXPECT_EQ(scene->visible_count, 4);
    EXPECT_NE(frame.at(15, 24), 0u);  // about 17 pixels either side of the centre
    EXPECT_NE(frame.at(49, 24), 0u);
    EXPECT_EQ(frame.at(32, 24), 0u);
}

#ifdef VIRRTOOL_PATH
TEST_F(Load3dsFile, InfoToolListsInstancesWithTheirWorldBoxes) {
    // The box at frame 10 (the segment's first, the default) and at frame 0; b2 sits 5
    // above box (file z), as its child.
    Scene3dsDesc d;
    Mesh3dsDesc box;
    box.name = "box";
    box.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    box.faces = {{0, 1, 2}, {0, 1, 3}};
    d.meshes = {box};
    d.first_frame = 10;
    Node3dsDesc mesh{.name = "box", .node_id = 0};
    mesh.position = std::vector{key3(0, 0, 0, 0), key3(10, 10, 0, 0)};
    Node3dsDesc b2{.name = "box", .node_id = 1, .parent_id = 0};
    b2.instance_name = "b2";
    b2.position = std::vector{key3(0, 0, 0, 5)};
    Node3dsDesc dummy{.name = DUMMY_NODE_NAME, .node_id = 2, .parent_id = 1};
    dummy.instance_name = "d";
    d.nodes = {mesh, b2, dummy};
    const std::string path = write("instances.3ds", write3ds(d));
    struct Case {
        std::string args;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {"{\"name\": \"box\", \"vertices\": 4, \"faces\": 2, \"dummy\": false, \"node_id\": 0, "
              "\"parent_id\": -1, \"parent\": null, \"mapped\": false, \"instance_of\": null, "
              "\"box\": [[10, 0, 0], [11, 2, 3]]}",
              "{\"name\": \"b2\", \"vertices\": 4, \"faces\": 2, \"dummy\": false, \"node_id\": 1, "
              "\"parent_id\": 0, \"parent\": \"box\", \"mapped\": false, \"instance_of\": \"box\", "
              "\"box\": [[10, 0, 5], [11, 2, 8]]}",
              "\"name\": \"d\", \"vertices\": 0, \"faces\": 0, \"dummy\": true",
              "\"instance_of\": null, \"box\": [[10, 0, 5], [10, 0, 5]]}"}},
        {" --frame 0", {"\"box\": [[0, 0, 0], [1, 2, 3]]}", "\"box\": [[0, 0, 5], [1, 2, 8]]}"}},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string out = run_virrtool("3ds-info " + path + c.args, status);
        EXPECT_EQ(status, 0) << out;
        for (const std::string& expected : c.expected)
            EXPECT_NE(out.find(expected), std::string::npos) << c.args << ": " << expected << "\n" << out;
    }
    int status = -1;
    run_virrtool("3ds-info " + path + " --frame soon", status);
    EXPECT_EQ(status, 2);
}
#endif

}  // namespace
