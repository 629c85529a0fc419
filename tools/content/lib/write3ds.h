// A 3D Studio .3ds writer for the demo's scenes and the engine's test fixtures.
//
// Every coordinate handed to it is in the FILE's own space (z up): it is written as given,
// and the engine's loader exchanges y and z when it reads it back: vertices, mesh
// matrices, pivots, camera points, light positions, position/scale keys and rotation axes
// come back with y and z exchanged; colours (blocks and colour keys) come back unchanged.
//
// Layout of the written file (chunk names from engine3d/chunks3ds.h):
//   CHUNK_MAIN
//     CHUNK_MESH_DATA: the materials (CHUNK_MATERIAL), then one CHUNK_NAMED_OBJECT per mesh
//       (CHUNK_TRIANGLE_MESH), light (CHUNK_LIGHT) and camera (CHUNK_CAMERA), in the order
//       of the vectors below
//     CHUNK_KEYFRAMER (when there are nodes or `keyframer` is set): CHUNK_SEGMENT, then the
//       nodes in order
// Chunk-level helpers at the end build deliberately odd files for tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine3d/chunks3ds.h"
#include "engine3d/math.h"

struct Face3dsDesc {
    uint16_t a{}, b{}, c{};
    uint16_t flags = 0;  // edge-visibility bits; the engine ignores them
};

// One face material group (CHUNK_FACE_MATERIAL): the faces drawn with the named material.
struct FaceGroup3dsDesc {
    std::string material{};
    std::vector<uint16_t> faces{};
};

struct Uv3dsDesc {
    float u, v;  // 0..1; the engine maps them to texels (u * 255, -(v * 255))
};

// Mesh matrix (CHUNK_MESH_MATRIX): the object's local axes and origin in file space. The
// vertices are given in world space as a modeller stores them; the loader brings them back
// to object space with the inverse of this frame.
struct MeshMatrix3dsDesc {
    Vector3 x_axis{1, 0, 0};
    Vector3 y_axis{0, 1, 0};
    Vector3 z_axis{0, 0, 1};
    Vector3 origin{0, 0, 0};
};

struct Mesh3dsDesc {
    std::string name{};
    std::vector<Vector3> vertices{};  // CHUNK_VERTICES
    std::vector<Face3dsDesc> faces;  // CHUNK_FACES (written when there are vertices or faces)
    std::vector<FaceGroup3dsDesc> groups{};  // CHUNK_FACE_MATERIAL inside the face list
    std::vector<Uv3dsDesc> mapping{};  // CHUNK_MAPPING, omitted when empty
    std::optional<MeshMatrix3dsDesc> matrix = MeshMatrix3dsDesc{};  // nullopt omits it
};

struct Material3dsDesc {
    std::string name{};          // CHUNK_MATERIAL_NAME
    std::string texture_file{};  // CHUNK_TEXTURE_MAP/CHUNK_MAP_NAME, omitted when empty
    // CHUNK_TRANSPARENCY holding a float percent (CHUNK_PERCENT_FLOAT) or a 16-bit one
    // (CHUNK_PERCENT_INT); omitted when unset.
    std::optional<float> transparency{};
    bool transparency_as_int = false;
};

// Omni light (CHUNK_LIGHT).
struct Light3dsDesc {
    std::string name{};
    Vector3 position{0, 0, 0};
    Vector3 colour{1, 1, 1};  // CHUNK_COLOUR_FLOAT, or CHUNK_COLOUR_BYTES (colour * 255, rounded)
    bool colour_as_bytes = false;
};

// Target camera (CHUNK_CAMERA).
struct Camera3dsDesc {
    std::string name{};
    Vector3 position{0, 0, 0};
    Vector3 target{0, 1, 0};
    float roll = 0;   // bank, degrees
    float lens = 50;  // millimetres; the engine keeps it in `fov` until a fov track replaces it
};

// One key. `value` holds x, y, z (position, scale, colour), angle (radians, relative to the
// previous key), axis x, y, z (rotation), or value[0] (fov, roll); `morph_target` names
// the object of a morph key. The five spline values are written, and their flag bits set,
// only when given.
struct Key3dsDesc {
    uint32_t frame = 0;
    float value[4] = {0, 0, 0, 0};
    std::string morph_target{};
    std::optional<float> tension{}, continuity{}, bias{}, ease_to{}, ease_from{};
};

// A track chunk is written when the optional holds a vector, even an empty one.
using Track3dsDesc = std::optional<std::vector<Key3dsDesc>>;

enum class Node3dsKind : uint16_t {
    object = CHUNK_OBJECT_NODE,
    camera = CHUNK_CAMERA_NODE,
    target = CHUNK_TARGET_NODE,
    light = CHUNK_LIGHT_NODE,
};

// Where a node's instance name stands among its chunks.
enum class InstanceName3dsPlace : uint8_t { before_header, after_header, after_pivot, after_tracks };

// One keyframer node. Chunks are written in this order: node number, header, pivot,
// instance name (or where `instance_name_place` puts it), then the tracks. A dummy is an object node named DUMMY_NODE_NAME with an instance name;
// a further node naming a mesh that a node already placed is an instance of that mesh,
// usually with an instance name of its own.
struct Node3dsDesc {
    Node3dsKind kind = Node3dsKind::object;
    std::string name{};     // mesh, camera or light name, or DUMMY_NODE_NAME
    int16_t node_id = 0;  // CHUNK_NODE_ID
    int16_t parent_id = -1;
    uint16_t flags1 = 0, flags2 = 0;
    std::optional<Vector3> pivot{};              // CHUNK_PIVOT
    std::optional<std::string> instance_name{};  // CHUNK_INSTANCE_NAME
    InstanceName3dsPlace instance_name_place = InstanceName3dsPlace::after_pivot;
    Track3dsDesc position{};  // CHUNK_POSITION_TRACK (object, camera, target, light)
    Track3dsDesc rotation{};  // CHUNK_ROTATION_TRACK (object)
    Track3dsDesc scale{};     // CHUNK_SCALE_TRACK (object)
    Track3dsDesc fov{};       // CHUNK_FOV_TRACK (camera)
    Track3dsDesc roll{};      // CHUNK_ROLL_TRACK (camera)
    Track3dsDesc colour{};    // CHUNK_COLOUR_TRACK (light)
    Track3dsDesc morph{};     // CHUNK_MORPH_TRACK (object)
};

struct Scene3dsDesc {
    std::vector<Material3dsDesc> materials{};
    std::vector<Mesh3dsDesc> meshes{};
    std::vector<Light3dsDesc> lights{};
    std::vector<Camera3dsDesc> cameras{};
    bool materials_after_objects = false;  // put the material blocks after the named objects
    std::vector<Node3dsDesc> nodes{};
    bool keyframer = false;  // write CHUNK_KEYFRAMER even without nodes
    uint32_t first_frame = 0, last_frame = 100;  // CHUNK_SEGMENT
};

std::vector<uint8_t> write3ds(const Scene3dsDesc& scene);
// Whole file or nothing; false on failure.
bool write3ds_file(const char* path, const Scene3dsDesc& scene);

// Chunk-level building, for files the description cannot express.
struct Chunk3dsWriter {
    std::vector<uint8_t> bytes;
    std::vector<size_t> open;  // start offsets of the chunks not yet ended
};
void chunk3ds_begin(Chunk3dsWriter& w, uint16_t id);
// Patches the length of the innermost open chunk (header included).
void chunk3ds_end(Chunk3dsWriter& w);
void chunk3ds_u8(Chunk3dsWriter& w, uint8_t v);
void chunk3ds_u16(Chunk3dsWriter& w, uint16_t v);
void chunk3ds_u32(Chunk3dsWriter& w, uint32_t v);
void chunk3ds_float(Chunk3dsWriter& w, float v);
void chunk3ds_vector(Chunk3dsWriter& w, const Vector3& v);
void chunk3ds_string(Chunk3dsWriter& w, const std::string& s);  // NUL-terminated
// Writes one track chunk body (flags, 8 ignored bytes, key count, keys) for `id`.
void chunk3ds_track(Chunk3dsWriter& w, uint16_t id, std::span<const Key3dsDesc> keys);
