// The keyframer section of a .3ds file: segment, object/camera/target/light nodes, the
// hierarchy numbers, pivots, dummies, instances and the tracks.
#include <cstring>

#include "engine3d/load3ds_reader.h"
#include "engine3d/scene.h"

namespace {
// One object node being read. Its instance name is looked up once, on first need, wherever
// it stands in the node.
struct ObjectNode {
    const Chunk& chunk;
    bool searched;
    bool named;
    char instance_name[256];
};
}  // namespace

// The first instance-name chunk of the node, if any (names refused as usual).
static bool node_instance_name(Load3ds& s, ObjectNode& node) {
    if (node.searched) return true;
    node.searched = true;
    return load3ds_children(s, node.chunk, [&](const Chunk& c) {
        if (c.id != CHUNK_INSTANCE_NAME || node.named) return true;
        ChunkCursor v = load3ds_cursor(c);
        node.named = true;
        return load3ds_string(s, v, node.instance_name);
    });
}

static SceneObject* new_node_object(Load3ds& s, const char* name, int16_t parent_id) {
    Scene* scene = s.scene;
    if (scene->object_count >= s.object_capacity) {
        load3ds_fail(s, "more node objects than the keyframer's object nodes");
        return nullptr;
    }
    SceneObject* object = &scene->objects[scene->object_count++];
    std::strcpy(object->name, name);
    object->parent_id = parent_id;
    object->node_id = s.node_id;
    return object;
}

static void claim(Load3ds& s, SceneObject* object, int16_t parent_id) {
    object->parent_id = parent_id;
    object->node_id = s.node_id;
    s.named_by_keyframer[object - s.scene->objects] = 1;
    s.keyframer_names_objects = true;
    s.key_object = object;
}

// The last object of this name that is not an instance (the one a node's tracks go to),
// or null.
static SceneObject* last_named(Scene* scene, const char* name) {
    SceneObject* found = nullptr;
    for (int32_t i = 0; i < scene->object_count; i++)
        if (!scene->objects[i].instance_of && std::strcmp(scene->objects[i].name, name) == 0)
            found = &scene->objects[i];
    return found;
}

static bool object_node_header(Load3ds& s, ObjectNode& node, const Chunk& header) {
    Scene* scene = s.scene;
    ChunkCursor c = load3ds_cursor(header);
    char name[256];
    uint16_t flags1, flags2, parent_bits;
    if (!load3ds_string(s, c, name) || !load3ds_u16(s, c, flags1) || !load3ds_u16(s, c, flags2) ||
        !load3ds_u16(s, c, parent_bits))
        return false;
    const int16_t parent_id = int16_t(parent_bits);
    if (std::strcmp(name, DUMMY_NODE_NAME) == 0) {
        if (!node_instance_name(s, node)) return false;
        // Without an instance name there is no dummy, and no object has the dummy node name: the
        // node's pivot and tracks go to what the previous header selected.
        if (!node.named) return true;
        SceneObject* dummy = new_node_object(s, node.instance_name, parent_id);
        if (!dummy) return false;
        dummy->is_dummy = 1;
        std::strcpy(name, node.instance_name);
    } else {
        // A node naming a mesh that an earlier node placed shows the mesh once more: a new
        // object with this node's place in the hierarchy, pivot and tracks.
        SceneObject* mesh = last_named(scene, name);
        if (mesh && s.named_by_keyframer[mesh - scene->objects]) {
            if (!node_instance_name(s, node)) return false;
            SceneObject* instance = new_node_object(s, node.named ? node.instance_name : name, parent_id);
            if (!instance) return false;
            instance->is_dummy = mesh->is_dummy;
            instance->instance_of = mesh;
            claim(s, instance, parent_id);
            return true;
        }
    }
    for (int32_t i = 0; i < scene->object_count; i++) {
        SceneObject* object = &scene->objects[i];
        if (!object->instance_of && std::strcmp(object->name, name) == 0) claim(s, object, parent_id);
    }
    return true;
}

// The last record of `records` whose name equals the header's name becomes `current`.
template <typename Record>
static bool named_node_header(Load3ds& s, const Chunk& header, Record* records, int32_t count,
                              Record*& current) {
    ChunkCursor c = load3ds_cursor(header);
    char name[256];
    if (!load3ds_string(s, c, name)) return false;
    for (int32_t i = 0; i < count; i++)
        if (std::strcmp(records[i].name, name) == 0) current = &records[i];
    return true;
}

static bool pivot(Load3ds& s, const Chunk& chunk) {
    ChunkCursor v = load3ds_cursor(chunk);
    Vector3 p;
    if (!load3ds_vector(s, v, p)) return false;
    vector_swap_yz(p);
    SceneObject* object = s.key_object;
    Vector3& sum = s.pivots[object - s.scene->objects];
    sum = vector_add(sum, p);
    // An instance's vertices are the mesh's; the difference of their pivots is applied
    // when they are shared.
    if (!object->instance_of)
        for (int32_t i = 0; i < object->vertex_count; i++)
            object->vertices[i] = vector_sub(object->vertices[i], p);
    return true;
}

// Pivot and track chunks that come before any header matched a record have nothing to
// act on and are skipped.
static bool object_node_chunk(Load3ds& s, ObjectNode& node, const Chunk& c) {
    SceneObject* object = s.key_object;
    switch (c.id) {
    case CHUNK_NODE_ID: {
        ChunkCursor v = load3ds_cursor(c);
        uint16_t id;
        if (!load3ds_u16(s, v, id)) return false;
        s.node_id = int16_t(id);
        return true;
    }
    case CHUNK_NODE_HEADER: return object_node_header(s, node, c);
    case CHUNK_PIVOT: return !object || pivot(s, c);
    case CHUNK_POSITION_TRACK: return !object || load3ds_track_vector(s, c, true, object->position_track);
    case CHUNK_ROTATION_TRACK: return !object || load3ds_track_rotation(s, c, object->rotation_track);
    case CHUNK_SCALE_TRACK: return !object || load3ds_track_vector(s, c, true, object->scale_track);
    case CHUNK_MORPH_TRACK: return !object || load3ds_track_morph(s, c, object, object->morph_track);
    default: return true;
    }
}

static bool camera_node_chunk(Load3ds& s, const Chunk& c, bool target_node) {
    Scene* scene = s.scene;
    Camera* camera = s.key_camera;
    switch (c.id) {
    case CHUNK_NODE_HEADER:
        return named_node_header(s, c, scene->cameras, scene->camera_count, s.key_camera);
    case CHUNK_POSITION_TRACK:
        return !camera || load3ds_track_vector(s, c, true,
                                               target_node ? camera->target_track : camera->position_track);
    case CHUNK_FOV_TRACK: return target_node || !camera || load3ds_track_float(s, c, camera->fov_track);
    case CHUNK_ROLL_TRACK: return target_node || !camera || load3ds_track_float(s, c, camera->roll_track);
    default: return true;
    }
}

static bool light_node_chunk(Load3ds& s, const Chunk& c) {
    Scene* scene = s.scene;
    Light* light = s.key_light;
    switch (c.id) {
    case CHUNK_NODE_HEADER:
        return named_node_header(s, c, scene->lights, scene->light_count, s.key_light);
    case CHUNK_POSITION_TRACK: return !light || load3ds_track_vector(s, c, true, light->position_track);
    case CHUNK_COLOUR_TRACK:  // colours keep their order
        return !light || load3ds_track_vector(s, c, false, light->colour_track);
    default: return true;
    }
}

static bool segment(Load3ds& s, const Chunk& chunk) {
    ChunkCursor v = load3ds_cursor(chunk);
    uint32_t first, last;
    if (!load3ds_u32(s, v, first) || !load3ds_u32(s, v, last)) return false;
    s.scene->first_frame = int32_t(first);
    s.scene->last_frame = int32_t(last);
    return true;
}

bool load3ds_keyframer(Load3ds& s, const Chunk& keyframer) {
    return load3ds_children(s, keyframer, [&](const Chunk& node) {
        switch (node.id) {
        case CHUNK_SEGMENT: return segment(s, node);
        case CHUNK_OBJECT_NODE: {
            ObjectNode object_node{node, false, false, {}};
            return load3ds_children(s, node, [&](const Chunk& c) { return object_node_chunk(s, object_node, c); });
        }
        case CHUNK_CAMERA_NODE:
            return load3ds_children(s, node, [&](const Chunk& c) { return camera_node_chunk(s, c, false); });
        case CHUNK_TARGET_NODE:
            return load3ds_children(s, node, [&](const Chunk& c) { return camera_node_chunk(s, c, true); });
        case CHUNK_LIGHT_NODE: return load3ds_children(s, node, [&](const Chunk& c) { return light_node_chunk(s, c); });
        default: return true;
        }
    });
}
