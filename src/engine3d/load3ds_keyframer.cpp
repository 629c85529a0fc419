// The keyframer section of a .3ds file: segment, object/camera/target/light nodes, the
// hierarchy numbers, pivots, dummies and the tracks.
#include <cstring>

#include "engine3d/load3ds_reader.h"
#include "engine3d/scene.h"
#include "resources/memory.h"

namespace {
constexpr char DUMMY_NAME[] = "$$$DUMMY";
constexpr uint32_t PIVOT_CHUNK_SIZE = 18;  // where a dummy's instance name stands after its header

enum class NodeKind { object, camera, target, light };

// The five spline values every key carries (zero when the file omits them).
struct KeyHeader {
    int32_t frame;
    float tension, continuity, bias, ease_to, ease_from;
};
}  // namespace

static bool key_header_read(Load3ds& s, ChunkCursor& c, KeyHeader& out) {
    uint32_t frame;
    uint16_t flags;
    if (!load3ds_u32(s, c, frame) || !load3ds_u16(s, c, flags)) return false;
    out = {};
    out.frame = int32_t(frame);
    float* values[5] = {&out.tension, &out.continuity, &out.bias, &out.ease_to, &out.ease_from};
    for (int bit = 0; bit < 5; bit++)
        if (flags & (1u << bit))
            if (!load3ds_float(s, c, *values[bit])) return false;
    return true;
}

template <typename Key>
static void key_set_header(Key& key, const KeyHeader& h) {
    key.frame = h.frame;
    key.tension = h.tension;
    key.continuity = h.continuity;
    key.bias = h.bias;
    key.ease_to = h.ease_to;
    key.ease_from = h.ease_from;
}

// Reads the key count and allocates the keys, linked in array order. Each key takes at
// least min_key_size bytes, which bounds the allocation by the chunk's size.
template <typename Key>
static bool track_begin(Load3ds& s, const Chunk& chunk, ChunkCursor& c, uint32_t min_key_size,
                        Key*& keys, uint32_t& count) {
    keys = nullptr;
    c = load3ds_cursor(chunk);
    if (!load3ds_skip(s, c, 10) || !load3ds_u32(s, c, count)) return false;
    if (count > (c.end - c.pos) / min_key_size)
        return load3ds_fail(s, "key count %u of track 0x%04X at offset %u exceeds its data", count,
                            chunk.id, chunk.start);
    if (count == 0) return true;
    if (uint64_t(count) * sizeof(Key) > 0x7FFFFFFFu)
        return load3ds_fail(s, "track 0x%04X at offset %u has more keys than this loader can hold",
                            chunk.id, chunk.start);
    keys = static_cast<Key*>(mm_alloc(uint32_t(count * sizeof(Key))));
    for (uint32_t i = 0; i < count; i++) {
        keys[i].next = i + 1 < count ? &keys[i + 1] : nullptr;
        keys[i].prev = i > 0 ? &keys[i - 1] : nullptr;
    }
    return true;
}

// Reads every key of a track: its header, then its value through read_value(cursor, key),
// which may refuse.
template <typename Key, typename ReadValue>
static bool track_read_keys(Load3ds& s, const Chunk& chunk, uint32_t min_key_size, Key*& out,
                            ReadValue read_value) {
    ChunkCursor c;
    uint32_t count;
    Key* keys;
    if (!track_begin(s, chunk, c, min_key_size, keys, count)) return false;
    for (uint32_t i = 0; i < count; i++) {
        KeyHeader h;
        if (!key_header_read(s, c, h) || !read_value(c, keys[i])) return false;
        key_set_header(keys[i], h);
    }
    out = keys;
    return true;
}

static bool track_read_vector(Load3ds& s, const Chunk& chunk, bool swap_yz, VectorKey*& out) {
    return track_read_keys(s, chunk, 6 + 12, out, [&](ChunkCursor& c, VectorKey& key) {
        if (!load3ds_vector(s, c, key.value)) return false;
        if (swap_yz) vector_swap_yz(key.value);
        return true;
    });
}

static bool track_read_float(Load3ds& s, const Chunk& chunk, FloatKey*& out) {
    return track_read_keys(s, chunk, 6 + 4, out,
                           [&](ChunkCursor& c, FloatKey& key) { return load3ds_float(s, c, key.value); });
}

// Rotation keys are stored relative to the previous key; the keys keep absolute rotations.
static bool track_read_rotation(Load3ds& s, const Chunk& chunk, RotationKey*& out) {
    Quat accumulated;
    quat_identity(accumulated);
    return track_read_keys(s, chunk, 6 + 16, out, [&](ChunkCursor& c, RotationKey& key) {
        float angle;
        Vector3 axis;
        if (!load3ds_float(s, c, angle) || !load3ds_vector(s, c, axis)) return false;
        Quat q;
        quat_from_axis_angle(angle, axis.x, axis.y, axis.z, q);
        quat_swap_yz(q);
        quat_multiply(q, accumulated, accumulated);
        key.rotation = accumulated;
        return true;
    });
}

// The last object made so far whose name is `name`, or null.
static SceneObject* object_find_by_name(Scene* scene, const char* name) {
    SceneObject* found = nullptr;
    for (int32_t i = 0; i < scene->object_count; i++)
        if (std::strcmp(scene->objects[i].name, name) == 0) found = &scene->objects[i];
    return found;
}

static bool track_read_morph(Load3ds& s, const Chunk& chunk, SceneObject* owner, MorphKey*& out) {
    return track_read_keys(s, chunk, 6 + 1, out, [&](ChunkCursor& c, MorphKey& key) {
        char name[256];
        if (!load3ds_string(s, c, name)) return false;
        SceneObject* target = object_find_by_name(s.scene, name);
        if (!target) return load3ds_fail_text(s, "invalid 3ds file");
        key.target = target;
        if (target != owner) target->is_morph_target = 1;
        return true;
    });
}

// A dummy's instance name stands where a pivot chunk following the header would end. The
// place need not be a chunk boundary, so what is found there is only taken when it is a
// whole 0xB011 chunk inside the node with a terminated name; anything else means no dummy.
static bool dummy_instance_name(Load3ds& s, uint32_t after_header, uint32_t node_end, char* out) {
    if (after_header > node_end || node_end - after_header < PIVOT_CHUNK_SIZE + 6) return false;
    const uint32_t at = after_header + PIVOT_CHUNK_SIZE;
    const uint8_t* p = s.data + at;
    if ((p[0] | p[1] << 8) != CHUNK_INSTANCE_NAME) return false;
    const uint32_t length = uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 |
                            uint32_t(p[5]) << 24;
    if (length < 7 || length > node_end - at) return false;
    const uint32_t text = length - 6 < 256 ? length - 6 : 256;
    const void* nul = std::memchr(p + 6, 0, text);
    if (!nul) return false;
    std::memcpy(out, p + 6, size_t(static_cast<const uint8_t*>(nul) - (p + 6)) + 1);
    return true;
}

static bool object_node_header(Load3ds& s, const Chunk& node, const Chunk& header) {
    Scene* scene = s.scene;
    ChunkCursor c = load3ds_cursor(header);
    char name[256];
    uint16_t flags1, flags2, parent_bits;
    if (!load3ds_string(s, c, name) || !load3ds_u16(s, c, flags1) || !load3ds_u16(s, c, flags2) ||
        !load3ds_u16(s, c, parent_bits))
        return false;
    const int16_t parent_id = int16_t(parent_bits);
    if (std::strcmp(name, DUMMY_NAME) == 0) {
        char instance[256];
        if (dummy_instance_name(s, c.pos, node.end, instance)) {
            if (scene->object_count >= s.object_capacity)
                return load3ds_fail(s, "more dummy objects than the keyframer's dummy nodes");
            std::strcpy(name, instance);
            SceneObject* dummy = &scene->objects[scene->object_count++];
            std::strcpy(dummy->name, instance);
            dummy->parent_id = parent_id;
            dummy->node_id = s.node_id;
            dummy->is_dummy = 1;
        }
    }
    for (int32_t i = 0; i < scene->object_count; i++) {
        SceneObject* object = &scene->objects[i];
        if (std::strcmp(object->name, name) != 0) continue;
        object->parent_id = parent_id;
        object->node_id = s.node_id;
        s.named_by_keyframer[i] = 1;
        s.keyframer_names_objects = true;
        s.key_object = object;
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

static bool need(Load3ds& s, const void* record, const Chunk& chunk, const char* kind) {
    if (record) return true;
    return load3ds_fail(s, "keyframer chunk 0x%04X at offset %u comes before any %s node matched",
                        chunk.id, chunk.start, kind);
}

static bool object_node_chunk(Load3ds& s, const Chunk& node, const Chunk& c) {
    switch (c.id) {
    case CHUNK_NODE_ID: {
        ChunkCursor v = load3ds_cursor(c);
        uint16_t id;
        if (!load3ds_u16(s, v, id)) return false;
        s.node_id = int16_t(id);
        return true;
    }
    case CHUNK_NODE_HEADER: return object_node_header(s, node, c);
    case CHUNK_PIVOT: {
        if (!need(s, s.key_object, c, "object")) return false;
        ChunkCursor v = load3ds_cursor(c);
        Vector3 pivot;
        if (!load3ds_vector(s, v, pivot)) return false;
        vector_swap_yz(pivot);
        SceneObject* object = s.key_object;
        for (int32_t i = 0; i < object->vertex_count; i++)
            object->vertices[i] = vector_sub(object->vertices[i], pivot);
        return true;
    }
    case CHUNK_POSITION_TRACK:
        return need(s, s.key_object, c, "object") &&
               track_read_vector(s, c, true, s.key_object->position_track);
    case CHUNK_ROTATION_TRACK:
        return need(s, s.key_object, c, "object") &&
               track_read_rotation(s, c, s.key_object->rotation_track);
    case CHUNK_SCALE_TRACK:
        return need(s, s.key_object, c, "object") &&
               track_read_vector(s, c, true, s.key_object->scale_track);
    case CHUNK_MORPH_TRACK:
        return need(s, s.key_object, c, "object") &&
               track_read_morph(s, c, s.key_object, s.key_object->morph_track);
    default: return true;
    }
}

static bool camera_node_chunk(Load3ds& s, const Chunk& c, bool target_node) {
    Scene* scene = s.scene;
    switch (c.id) {
    case CHUNK_NODE_HEADER:
        return named_node_header(s, c, scene->cameras, scene->camera_count, s.key_camera);
    case CHUNK_POSITION_TRACK:
        if (!need(s, s.key_camera, c, "camera")) return false;
        return track_read_vector(s, c, true,
                                 target_node ? s.key_camera->target_track
                                             : s.key_camera->position_track);
    case CHUNK_FOV_TRACK:
        if (target_node) return true;
        return need(s, s.key_camera, c, "camera") && track_read_float(s, c, s.key_camera->fov_track);
    case CHUNK_ROLL_TRACK:
        if (target_node) return true;
        return need(s, s.key_camera, c, "camera") &&
               track_read_float(s, c, s.key_camera->roll_track);
    default: return true;
    }
}

static bool light_node_chunk(Load3ds& s, const Chunk& c) {
    Scene* scene = s.scene;
    switch (c.id) {
    case CHUNK_NODE_HEADER:
        return named_node_header(s, c, scene->lights, scene->light_count, s.key_light);
    case CHUNK_POSITION_TRACK:
        return need(s, s.key_light, c, "light") &&
               track_read_vector(s, c, true, s.key_light->position_track);
    case CHUNK_COLOUR_TRACK:  // colours keep their order
        return need(s, s.key_light, c, "light") &&
               track_read_vector(s, c, false, s.key_light->colour_track);
    default: return true;
    }
}

bool load3ds_keyframer(Load3ds& s, const Chunk& keyframer) {
    for (uint32_t at = keyframer.content; at < keyframer.end;) {
        Chunk node;
        if (!load3ds_chunk(s, at, keyframer.end, node)) return false;
        if (node.id == CHUNK_SEGMENT) {
            ChunkCursor v = load3ds_cursor(node);
            uint32_t first, last;
            if (!load3ds_u32(s, v, first) || !load3ds_u32(s, v, last)) return false;
            s.scene->first_frame = int32_t(first);
            s.scene->last_frame = int32_t(last);
        } else if (node.id >= CHUNK_OBJECT_NODE && node.id <= CHUNK_LIGHT_NODE) {
            for (uint32_t in = node.content; in < node.end;) {
                Chunk c;
                if (!load3ds_chunk(s, in, node.end, c)) return false;
                bool ok = true;
                switch (node.id) {
                case CHUNK_OBJECT_NODE: ok = object_node_chunk(s, node, c); break;
                case CHUNK_CAMERA_NODE: ok = camera_node_chunk(s, c, false); break;
                case CHUNK_TARGET_NODE: ok = camera_node_chunk(s, c, true); break;
                case CHUNK_LIGHT_NODE: ok = light_node_chunk(s, c); break;
                }
                if (!ok) return false;
                in = c.end;
            }
        }
        at = node.end;
    }
    return true;
}
