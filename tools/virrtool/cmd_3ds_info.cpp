// virrtool 3ds-info: a .3ds file through the engine's own loader, described as JSON.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/animate.h"
#include "engine3d/load3ds.h"
#include "engine3d/scene.h"
#include "virrtool/command.h"

namespace {

// Declared ahead so that info_command below can name it before its definition.
int run_3ds_info(int argc, char** argv);

VirrCommand info_command(
    "3ds-info", "describe a .3ds scene as loaded by the engine, as JSON",
    "virrtool 3ds-info FILE.3ds [--frame F]\n"
    "  Loads FILE with the engine's loader and prints one JSON object: first_frame,\n"
    "  last_frame, material_count, objects (name, vertices, faces, dummy, node_id,\n"
    "  parent_id, parent, mapped, instance_of, box), cameras (name, position, target, roll,\n"
    "  fov as loaded), lights (name, position, colour) and materials (name, texture,\n"
    "  transparent) for every material slot in use. Every placement of a mesh is an object;\n"
    "  instance_of names the mesh object a further placement shows (null for the mesh\n"
    "  itself). box is the object's world-space bounding box at frame F (default\n"
    "  first_frame), [[min x, y, z], [max x, y, z]] in the file's own axes (z up); a dummy's\n"
    "  box is its origin. Other positions are in the engine's y-up space. A file the loader\n"
    "  refuses prints the loader's line and exits with status 1.",
    run_3ds_info);

// Filled by scene_load_3ds; afterwards only the object matrices are changed, by
// update_world_matrices.
Scene scene;  // large; loaded once

// Names are 8-bit text of unknown encoding: bytes outside printable ASCII are escaped as
// the code points of the same value, so the output is always valid JSON.
std::string json_string(const char* s) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += char(*p);
        } else if (*p < 0x20 || *p >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", *p);
            out += escaped;
        } else {
            out += char(*p);
        }
    }
    return out + "\"";
}

std::string json_number(float v) {
    char text[32];
    // %.9g gives nine significant digits, enough for any float to read back as the same value:
    // 0.1f prints as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

std::string json_vector(const Vector3& v) {
    return std::string("[").append(json_number(v.x)).append(", ").append(json_number(v.y)).append(", ")
        .append(json_number(v.z)).append("]");
}

// Any nonzero value counts as true.
const char* json_bool(int32_t v) { return v ? "true" : "false"; }

// Slots in use: the material blocks, and any slot after them that a face group took or
// that a face refers to.
int32_t used_material_slots(const Scene& s) {
    // Starts at material_count, rises to one past the last later slot with a name or texture, then
    // to one past the highest face material. With 2 blocks, a named slot 4 and a face using slot
    // 6, the result is 7.
    int32_t used = s.material_count;
    for (int32_t i = used; i < MAX_MATERIALS; i++)
        if (s.materials[i].name[0] || s.materials[i].texture_file[0]) used = i + 1;
    for (int32_t i = 0; i < s.object_count; i++)
        for (int32_t f = 0; f < s.objects[i].face_count; f++)
            if (s.objects[i].face_materials[f] + 1 > used) used = s.objects[i].face_materials[f] + 1;
    return used;
}

// World matrices at `frame`, each parent before its children as the renderer walks them;
// objects outside the hierarchy take their own tracks alone.
void update_world_matrices(Scene& s, float frame) {
    std::vector<SceneObject*> stack;
    // Only parentless objects seed the stack. Each popped object is updated before its children
    // are pushed, so every child is updated after its parent.
    for (int32_t i = 0; i < s.object_count; i++)
        if (!s.objects[i].parent) stack.push_back(&s.objects[i]);
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        object_update_matrix(object, frame);
        for (int32_t c = 0; c < object->child_count; c++) stack.push_back(object->children[c]);
    }
}

// The world-space box of the object's vertices (its origin when it has none), with y and
// z exchanged back into the file's axes.
std::string json_world_box(const SceneObject& o) {
    // lo and hi start at the object's origin, which is kept only when there are no vertices; the
    // first vertex resets both.
    Vector3 lo = matrix_transform_point(o.world_matrix, {0, 0, 0}), hi = lo;
    for (int32_t i = 0; i < o.vertex_count; i++) {
        const Vector3 p = matrix_transform_point(o.world_matrix, o.vertices[i]);
        if (i == 0) lo = hi = p;
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    // World points (1, 2, 3) and (-1, 0, 5) give lo (-1, 0, 3) and hi (1, 2, 5), which print as
    // [[-1, 3, 0], [1, 5, 2]].
    vector_swap_yz(lo);
    vector_swap_yz(hi);
    return std::string("[").append(json_vector(lo)).append(", ").append(json_vector(hi)).append("]");
}

template <typename Item, typename Print>
void print_array(const char* name, int32_t count, const Item* items, Print print, bool last) {
    std::printf("  \"%s\": [", name);
    for (int32_t i = 0; i < count; i++) {
        std::printf("%s\n    {", i ? "," : "");
        print(items[i]);
        std::printf("}");
    }
    // Items are comma-separated. An empty array prints as [] on one line, and every array but the
    // last gets a trailing comma.
    std::printf("%s]%s\n", count ? "\n  " : "", last ? "" : ",");
}

int run_3ds_info(int argc, char** argv) {
    const char* path = nullptr;
    bool frame_given = false;
    float frame = 0;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--frame")) {
            char* end = nullptr;
            if (i + 1 < argc) frame = std::strtof(argv[++i], &end);
            // If nothing follows --frame, end stays null and the option is rejected. Empty text,
            // trailing characters, inf and nan are rejected too.
            if (!end || end == argv[i] || *end || !std::isfinite(frame))
                return virr_usage_error(info_command, "--frame needs a number");
            frame_given = true;
        } else if (argv[i][0] == '-' && argv[i][1]) {
            return virr_usage_error(info_command, (std::string("unknown option ") + argv[i]).c_str());
        } else {
            // A second path is an error rather than replacing the first.
            if (path) return virr_usage_error(info_command, "expected one FILE.3ds");
            path = argv[i];
        }
    }
    if (!path) return virr_usage_error(info_command, "expected one FILE.3ds");
    scene_load_3ds(path, &scene);  // prints its line and exits on failure
    virr_data_output();
    // Without --frame, the boxes are taken at first_frame.
    update_world_matrices(scene, frame_given ? frame : float(scene.first_frame));

    std::printf("{\n  \"first_frame\": %d,\n  \"last_frame\": %d,\n  \"material_count\": %d,\n",
                scene.first_frame, scene.last_frame, scene.material_count);
    // The strings built by json_string are temporaries that live until printf returns, so their
    // c_str() pointers stay valid for the call.
    print_array("objects", scene.object_count, scene.objects, [](const SceneObject& o) {
        std::printf("\"name\": %s, \"vertices\": %d, \"faces\": %d, \"dummy\": %s, "
                    "\"node_id\": %d, \"parent_id\": %d, \"parent\": %s, \"mapped\": %s, "
                    "\"instance_of\": %s, \"box\": %s",
                    json_string(o.name).c_str(), o.vertex_count, o.face_count, json_bool(o.is_dummy),
                    o.node_id, o.parent_id, o.parent ? json_string(o.parent->name).c_str() : "null",
                    json_bool(o.has_mapping),
                    o.instance_of ? json_string(o.instance_of->name).c_str() : "null",
                    json_world_box(o).c_str());
    }, false);
    print_array("cameras", scene.camera_count, scene.cameras, [](const Camera& c) {
        std::printf("\"name\": %s, \"position\": %s, \"target\": %s, \"roll\": %s, \"fov\": %s",
                    json_string(c.name).c_str(), json_vector(c.position).c_str(),
                    json_vector(c.target).c_str(), json_number(c.roll).c_str(),
                    json_number(c.fov).c_str());
    }, false);
    print_array("lights", scene.light_count, scene.lights, [](const Light& l) {
        std::printf("\"name\": %s, \"position\": %s, \"colour\": %s", json_string(l.name).c_str(),
                    json_vector(l.position).c_str(), json_vector(l.colour).c_str());
    }, false);
    // materials is printed last, so no comma follows it before the closing brace.
    print_array("materials", used_material_slots(scene), scene.materials, [](const Material& m) {
        std::printf("\"name\": %s, \"texture\": %s, \"transparent\": %s", json_string(m.name).c_str(),
                    json_string(m.texture_file).c_str(), json_bool(m.transparency));
    }, true);
    std::printf("}\n");
    return 0;
}

}  // namespace
