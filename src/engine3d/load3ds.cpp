// The .3ds loader: whole file in one buffer, a counting pass that sizes the arrays, a main
// pass that fills the records, then the preparation step. Malformed structure is refused
// with one line instead of being trusted: the reads are bounded by the chunk they belong
// to and every count and index is checked against the array it addresses.
#include "engine3d/load3ds.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine3d/load3ds_reader.h"
#include "engine3d/raster_driver.h"
#include "engine3d/scene.h"
#include "resources/memory.h"
#include "resources/pack.h"

namespace {
constexpr int MAX_DEPTH = 32;  // real files nest about six deep; bounds the recursion

// Counting pass: objects (meshes, and room for what each object node header can add: a
// dummy or an instance), cameras, lights and material blocks.
struct Counts {
    int64_t objects, cameras, lights, materials;
};
}  // namespace

static bool count_keyframer(Load3ds& s, const Chunk& keyframer, Counts& counts) {
    return load3ds_children(s, keyframer, [&](const Chunk& node) {
        if (node.id != CHUNK_OBJECT_NODE) return true;
        return load3ds_children(s, node, [&](const Chunk& sub) {
            if (sub.id == CHUNK_NODE_HEADER) counts.objects++;
            return true;
        });
    });
}

static bool count_walk(Load3ds& s, uint32_t start, uint32_t end, int depth, Counts& counts) {
    if (depth > MAX_DEPTH) return load3ds_fail(s, "chunks nested too deep at offset %u", start);
    return load3ds_children(s, start, end, [&](const Chunk& c) {
        switch (c.id) {
        case CHUNK_MAIN:
        case CHUNK_MESH_DATA: return count_walk(s, c.content, c.end, depth + 1, counts);
        case CHUNK_NAMED_OBJECT: {
            ChunkCursor cursor = load3ds_cursor(c);
            char name[256];
            return load3ds_string(s, cursor, name) &&
                   count_walk(s, cursor.pos, c.end, depth + 1, counts);
        }
        case CHUNK_TRIANGLE_MESH: counts.objects++; return true;
        case CHUNK_LIGHT: counts.lights++; return true;
        case CHUNK_CAMERA: counts.cameras++; return true;
        case CHUNK_MATERIAL: counts.materials++; return true;
        case CHUNK_KEYFRAMER: return count_keyframer(s, c, counts);
        default: return true;
        }
    });
}

static void* alloc_array(Load3ds& s, int64_t count, size_t size) {
    if (count <= 0) return nullptr;
    if (uint64_t(count) * size > 0x7FFFFFFFu) {
        load3ds_fail(s, "more records than this loader can hold (%lld)", (long long)count);
        return nullptr;
    }
    return mm_alloc(uint32_t(uint64_t(count) * size));
}

// Main pass.
static bool main_walk(Load3ds& s, uint32_t start, uint32_t end, int depth) {
    if (depth > MAX_DEPTH) return load3ds_fail(s, "chunks nested too deep at offset %u", start);
    return load3ds_children(s, start, end, [&](const Chunk& c) {
        switch (c.id) {
        case CHUNK_MAIN:
        case CHUNK_MESH_DATA:
        case CHUNK_MATERIAL: return main_walk(s, c.content, c.end, depth + 1);
        case CHUNK_NAMED_OBJECT: {
            ChunkCursor cursor = load3ds_cursor(c);
            return load3ds_string(s, cursor, s.current_name) &&
                   main_walk(s, cursor.pos, c.end, depth + 1);
        }
        case CHUNK_TRIANGLE_MESH:
            return load3ds_new_object(s) && main_walk(s, c.content, c.end, depth + 1);
        case CHUNK_VERTICES: return load3ds_vertices(s, c);
        case CHUNK_FACES: return load3ds_faces(s, c);
        case CHUNK_MAPPING: return load3ds_mapping(s, c);
        case CHUNK_MESH_MATRIX: return load3ds_mesh_matrix(s, c);
        case CHUNK_LIGHT: return load3ds_light(s, c);
        case CHUNK_CAMERA: return load3ds_camera(s, c);
        case CHUNK_MATERIAL_NAME: return load3ds_material_name(s, c);
        case CHUNK_TRANSPARENCY: return load3ds_transparency(s, c);
        case CHUNK_TEXTURE_MAP: return load3ds_texture_map(s, c);
        case CHUNK_KEYFRAMER: return load3ds_keyframer(s, c);
        default: return true;
        }
    });
}

static bool read_scene(Load3ds& s) {
    if (s.size < CHUNK_HEADER_SIZE || s.data[0] != (CHUNK_MAIN & 0xFF) || s.data[1] != CHUNK_MAIN >> 8)
        return load3ds_refuse(s, Load3dsStatus::not_3ds);

    Counts counts{};
    if (!count_walk(s, 0, s.size, 0, counts)) return false;
    if (counts.materials > MAX_MATERIALS)
        return load3ds_fail(s, "%lld material blocks, more than %d", (long long)counts.materials,
                            MAX_MATERIALS);
    Scene* scene = s.scene;
    scene->objects = static_cast<SceneObject*>(alloc_array(s, counts.objects, sizeof(SceneObject)));
    scene->cameras = static_cast<Camera*>(alloc_array(s, counts.cameras, sizeof(Camera)));
    scene->lights = static_cast<Light*>(alloc_array(s, counts.lights, sizeof(Light)));
    s.named_by_keyframer = static_cast<uint8_t*>(alloc_array(s, counts.objects, 1));
    s.pivots = static_cast<Vector3*>(alloc_array(s, counts.objects, sizeof(Vector3)));
    if (load3ds_failed(s)) return false;
    s.object_capacity = int32_t(counts.objects);
    s.camera_capacity = int32_t(counts.cameras);
    s.light_capacity = int32_t(counts.lights);
    scene->material_count = int32_t(counts.materials);
    scene->object_count = 0;
    scene->light_count = 0;
    s.material_slot = -1;

    if (!main_walk(s, 0, s.size, 0) || !load3ds_check_faces(s)) return false;
    load3ds_share_instances(s);
    return true;
}

Load3dsRefusal scene_read_3ds(const uint8_t* bytes, size_t size, Scene* scene) {
    Load3ds s{};
    if (size > 0x7FFFFFFFu) {
        load3ds_fail(s, "file too large");
        return s.refusal;
    }
    s.data = bytes;
    s.size = uint32_t(size);
    s.scene = scene;
    if (read_scene(s)) {
        // Without a keyframer that names objects nothing places them in a hierarchy: each is
        // a root, so that a plain mesh file still shows. Otherwise objects it never names stay
        // out of the hierarchy (their node number 0 would make them their own child).
        if (!s.keyframer_names_objects)
            for (int32_t i = 0; i < scene->object_count; i++) {
                scene->objects[i].parent_id = -1;
                s.named_by_keyframer[i] = 1;
            }
        scene_prepare(scene);
        scene_link_hierarchy(scene, s.named_by_keyframer);
    }
    mm_free(s.named_by_keyframer);
    mm_free(s.pivots);
    return s.refusal;
}

void scene_load_3ds(const char* path, Scene* scene) {
    char name[1024];
    snprintf(name, sizeof name, "%s", path);
    VFile* file = vfile_open(name);
    if (!file->stream) file_error("3ds file doesn't exist", path);
    const uint32_t size = file->size;
    uint8_t* buffer = static_cast<uint8_t*>(mm_alloc(size));
    const uint32_t got = size ? vfile_read(file, buffer, size) : 0;
    vfile_close(file);

    const Load3dsRefusal refusal = scene_read_3ds(buffer, got, scene);
    mm_free(buffer);
    std::string line = "3ds error: ";
    switch (refusal.status) {
    case Load3dsStatus::ok: return;
    case Load3dsStatus::not_3ds: file_error(refusal.text, path);
    case Load3dsStatus::bad_morph: line = line + refusal.text; break;
    case Load3dsStatus::malformed: line = line + refusal.text + " (" + path + ")"; break;
    }
    resources_fatal((line + "\n").c_str());
}

void scene_load_textures(Scene* scene, const char* directory) {
    for (int32_t i = 0; i < scene->material_count; i++) {
        Material* material = &scene->materials[i];
        char path[512];  // directory plus a name of up to 255 characters, never cut
        snprintf(path, sizeof path, "%s%s", directory, material->texture_file);
        current_driver->load_material(material, path);
    }
}
