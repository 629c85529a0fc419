// Keyframer tracks of a .3ds file: the key headers with their optional spline values, and
// the four kinds of key value.
#include <cstring>

#include "engine3d/load3ds_reader.h"
#include "engine3d/scene.h"
#include "resources/memory.h"

namespace {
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

bool load3ds_track_vector(Load3ds& s, const Chunk& chunk, bool swap_yz, VectorKey*& out) {
    return track_read_keys(s, chunk, 6 + 12, out, [&](ChunkCursor& c, VectorKey& key) {
        if (!load3ds_vector(s, c, key.value)) return false;
        if (swap_yz) vector_swap_yz(key.value);
        return true;
    });
}

bool load3ds_track_float(Load3ds& s, const Chunk& chunk, FloatKey*& out) {
    return track_read_keys(s, chunk, 6 + 4, out,
                           [&](ChunkCursor& c, FloatKey& key) { return load3ds_float(s, c, key.value); });
}

// Rotation keys are stored relative to the previous key; the keys keep absolute rotations.
bool load3ds_track_rotation(Load3ds& s, const Chunk& chunk, RotationKey*& out) {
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

bool load3ds_track_morph(Load3ds& s, const Chunk& chunk, SceneObject* owner, MorphKey*& out) {
    return track_read_keys(s, chunk, 6 + 1, out, [&](ChunkCursor& c, MorphKey& key) {
        char name[256];
        if (!load3ds_string(s, c, name)) return false;
        SceneObject* target = object_find_by_name(s.scene, name);
        if (!target) return load3ds_refuse(s, Load3dsStatus::bad_morph);
        key.target = target;
        if (target != owner) target->is_morph_target = 1;
        return true;
    });
}
