// Working state and bounded reading shared by the .3ds loader's files. Every read is
// checked against the end of the chunk it belongs to; the first refusal is kept and every
// step after it returns false.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine3d/math.h"

struct Scene;
struct SceneObject;
struct Camera;
struct Light;

// Chunk ids the loader acts on.
enum : uint16_t {
    CHUNK_MAIN = 0x4D4D,
    CHUNK_MESH_DATA = 0x3D3D,
    CHUNK_NAMED_OBJECT = 0x4000,
    CHUNK_TRIANGLE_MESH = 0x4100,
    CHUNK_VERTICES = 0x4110,
    CHUNK_FACES = 0x4120,
    CHUNK_FACE_MATERIAL = 0x4130,
    CHUNK_MAPPING = 0x4140,
    CHUNK_MESH_MATRIX = 0x4160,
    CHUNK_LIGHT = 0x4600,
    CHUNK_SPOTLIGHT = 0x4610,
    CHUNK_CAMERA = 0x4700,
    CHUNK_COLOUR_FLOAT = 0x0010,
    CHUNK_COLOUR_BYTES = 0x0011,
    CHUNK_PERCENT_INT = 0x0030,
    CHUNK_PERCENT_FLOAT = 0x0031,
    CHUNK_MATERIAL = 0xAFFF,
    CHUNK_MATERIAL_NAME = 0xA000,
    CHUNK_TRANSPARENCY = 0xA050,
    CHUNK_TEXTURE_MAP = 0xA200,
    CHUNK_MAP_NAME = 0xA300,
    CHUNK_KEYFRAMER = 0xB000,
    CHUNK_OBJECT_NODE = 0xB002,
    CHUNK_CAMERA_NODE = 0xB003,
    CHUNK_TARGET_NODE = 0xB004,
    CHUNK_LIGHT_NODE = 0xB005,
    CHUNK_SEGMENT = 0xB008,
    CHUNK_NODE_HEADER = 0xB010,
    CHUNK_INSTANCE_NAME = 0xB011,
    CHUNK_PIVOT = 0xB013,
    CHUNK_POSITION_TRACK = 0xB020,
    CHUNK_ROTATION_TRACK = 0xB021,
    CHUNK_SCALE_TRACK = 0xB022,
    CHUNK_FOV_TRACK = 0xB023,
    CHUNK_ROLL_TRACK = 0xB024,
    CHUNK_COLOUR_TRACK = 0xB025,
    CHUNK_MORPH_TRACK = 0xB026,
    CHUNK_NODE_ID = 0xB030,
};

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
    bool failed;
    int32_t object_capacity;  // from the counting pass
    int32_t camera_capacity;
    int32_t light_capacity;
    char current_name[256];
    SceneObject* current_object;  // the mesh made by the last 0x4100
    int32_t material_slot;        // -1 before the first
    int16_t node_id;
    SceneObject* key_object;  // what the last node headers matched
    Camera* key_camera;
    Light* key_light;
    bool keyframer_names_objects;  // some object node header matched an object
    uint8_t* named_by_keyframer;  // per object: some object node header named it
};

// Records the first refusal ("3ds error: " and the path are added by the caller); false.
bool load3ds_fail(Load3ds& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool load3ds_fail_text(Load3ds& s, const char* fixed_text);

// Reads the chunk header at offset within [offset, parent_end); refuses lengths below 6 and
// chunks running past the parent.
bool load3ds_chunk(Load3ds& s, uint32_t offset, uint32_t parent_end, Chunk& out);
inline ChunkCursor load3ds_cursor(const Chunk& c) { return {c.content, c.end, c.id}; }

bool load3ds_u8(Load3ds& s, ChunkCursor& c, uint8_t& out);
bool load3ds_u16(Load3ds& s, ChunkCursor& c, uint16_t& out);
bool load3ds_u32(Load3ds& s, ChunkCursor& c, uint32_t& out);
bool load3ds_float(Load3ds& s, ChunkCursor& c, float& out);  // refuses NaN and infinities
bool load3ds_vector(Load3ds& s, ChunkCursor& c, Vector3& out);
bool load3ds_skip(Load3ds& s, ChunkCursor& c, uint32_t count);
// Copies a NUL-terminated name into out (256 bytes); refuses names over 255 characters.
bool load3ds_string(Load3ds& s, ChunkCursor& c, char* out);

// Record handlers (load3ds_mesh.cpp, load3ds_keyframer.cpp).
bool load3ds_new_object(Load3ds& s);
bool load3ds_vertices(Load3ds& s, const Chunk& chunk);
bool load3ds_faces(Load3ds& s, const Chunk& chunk);
bool load3ds_mapping(Load3ds& s, const Chunk& chunk);
bool load3ds_mesh_matrix(Load3ds& s, const Chunk& chunk);
bool load3ds_light(Load3ds& s, const Chunk& chunk);
bool load3ds_camera(Load3ds& s, const Chunk& chunk);
bool load3ds_material_name(Load3ds& s, const Chunk& chunk);
bool load3ds_transparency(Load3ds& s, const Chunk& chunk);
bool load3ds_texture_map(Load3ds& s, const Chunk& chunk);
bool load3ds_keyframer(Load3ds& s, const Chunk& chunk);
// Face indices against the final vertex counts (a later vertex list may shrink them).
bool load3ds_check_faces(Load3ds& s);

// Preparation (load3ds_prepare.cpp): normals, boxes, face records, tangents, then links.
void scene_prepare(Scene* scene);
// named: per object, whether it belongs to the hierarchy (null: every object does).
void scene_link_hierarchy(Scene* scene, const uint8_t* linked);
