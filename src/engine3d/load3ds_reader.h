// Working state and bounded reading shared by the .3ds loader's files. Every read is
// checked against the end of the chunk it belongs to; the first refusal is kept in the
// state and every step after it returns false.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine3d/chunks3ds.h"
#include "engine3d/load3ds.h"
#include "engine3d/math.h"

struct Scene;
struct SceneObject;
struct Camera;
struct Light;
struct VectorKey;
struct FloatKey;
struct RotationKey;
struct MorphKey;

struct Chunk {
    uint16_t id;
    uint32_t start;    // offset of the header
    uint32_t content;  // offset of the first byte after the header
    uint32_t end;      // offset after the last byte
};

// A read position inside one chunk.
struct ChunkCursor {
    uint32_t pos;
    uint32_t end;
    uint16_t id;  // for the refusal text
};

struct Load3ds {
    const uint8_t* data;
    uint32_t size;
    Scene* scene;
    Load3dsRefusal refusal;   // status ok until the first refusal
    int32_t object_capacity;  // from the counting pass
    int32_t camera_capacity;
    int32_t light_capacity;
    char current_name[256];
    SceneObject* current_object;  // the mesh made by the last mesh block
    int32_t material_slot;        // -1 before the first
    int16_t node_id;
    SceneObject* key_object;  // what the last node headers matched
    Camera* key_camera;
    Light* key_light;
    bool keyframer_names_objects;  // some object node header matched an object
    // Per object (object capacity entries each):
    uint8_t* named_by_keyframer;  // some object node header named it; a later one makes an instance
    Vector3* pivots;              // sum of the pivots its nodes gave, in file order
};

inline bool load3ds_failed(const Load3ds& s) { return s.refusal.status != Load3dsStatus::ok; }
// Records the first refusal of malformed structure ("3ds error: " and the path are added
// by the caller); returns false.
bool load3ds_fail(Load3ds& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Records the first refusal of a kind that has its own fixed line; returns false.
bool load3ds_refuse(Load3ds& s, Load3dsStatus status);

// Reads the chunk header at offset within [offset, parent_end); refuses lengths below 6 and
// chunks running past the parent.
bool load3ds_chunk(Load3ds& s, uint32_t offset, uint32_t parent_end, Chunk& out);
inline ChunkCursor load3ds_cursor(const Chunk& c) { return {c.content, c.end, c.id}; }

// Hands each chunk laid end to end in [from, end) to visit(const Chunk&), in order. Stops
// with false at the first header refused or the first visit that returns false.
template <typename Visit>
bool load3ds_children(Load3ds& s, uint32_t from, uint32_t end, Visit&& visit) {
    for (uint32_t at = from; at < end;) {
        Chunk c;
        if (!load3ds_chunk(s, at, end, c) || !visit(c)) return false;
        at = c.end;
    }
    return true;
}
template <typename Visit>
bool load3ds_children(Load3ds& s, const Chunk& parent, Visit&& visit) {
    return load3ds_children(s, parent.content, parent.end, visit);
}

bool load3ds_u8(Load3ds& s, ChunkCursor& c, uint8_t& out);
bool load3ds_u16(Load3ds& s, ChunkCursor& c, uint16_t& out);
bool load3ds_u32(Load3ds& s, ChunkCursor& c, uint32_t& out);
bool load3ds_float(Load3ds& s, ChunkCursor& c, float& out);  // refuses NaN and infinities
bool load3ds_vector(Load3ds& s, ChunkCursor& c, Vector3& out);
bool load3ds_skip(Load3ds& s, ChunkCursor& c, uint32_t count);
// Copies a NUL-terminated name into out (256 bytes); refuses names over 255 characters.
bool load3ds_string(Load3ds& s, ChunkCursor& c, char* out);

// Record handlers, one file per kind of record.
// load3ds_mesh.cpp
bool load3ds_new_object(Load3ds& s);
bool load3ds_vertices(Load3ds& s, const Chunk& chunk);
bool load3ds_faces(Load3ds& s, const Chunk& chunk);
bool load3ds_mapping(Load3ds& s, const Chunk& chunk);
bool load3ds_mesh_matrix(Load3ds& s, const Chunk& chunk);
// Face indices against the final vertex counts (a later vertex list may shrink them).
bool load3ds_check_faces(Load3ds& s);
// Gives each instance the mesh arrays of the object it shows, once every mesh is final.
void load3ds_share_instances(Load3ds& s);
// load3ds_material.cpp
bool load3ds_material_name(Load3ds& s, const Chunk& chunk);
bool load3ds_transparency(Load3ds& s, const Chunk& chunk);
bool load3ds_texture_map(Load3ds& s, const Chunk& chunk);
// The slot of the material a face group names, appending one when no slot has the name.
bool load3ds_face_group_material(Load3ds& s, const char* name, int32_t& slot);
// load3ds_light.cpp, load3ds_camera.cpp
bool load3ds_light(Load3ds& s, const Chunk& chunk);
bool load3ds_camera(Load3ds& s, const Chunk& chunk);
// load3ds_keyframer.cpp
bool load3ds_keyframer(Load3ds& s, const Chunk& chunk);

// load3ds_track.cpp: one track chunk into a key array (null for no keys).
bool load3ds_track_vector(Load3ds& s, const Chunk& chunk, bool swap_yz, VectorKey*& out);
bool load3ds_track_float(Load3ds& s, const Chunk& chunk, FloatKey*& out);
bool load3ds_track_rotation(Load3ds& s, const Chunk& chunk, RotationKey*& out);
bool load3ds_track_morph(Load3ds& s, const Chunk& chunk, SceneObject* owner, MorphKey*& out);

// Preparation (load3ds_prepare.cpp): normals, boxes, face records, tangents, then links.
void scene_prepare(Scene* scene);
// linked: per object, whether it belongs to the hierarchy (null: every object does).
void scene_link_hierarchy(Scene* scene, const uint8_t* linked);
