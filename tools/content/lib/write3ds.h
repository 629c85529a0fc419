// A 3D Studio .3ds writer for the demo's scenes and the engine's test fixtures.
//
// Every coordinate handed to it is in the FILE's own space (z up): it is written as given,
// and the engine's loader exchanges y and z when it reads it back: vertices, mesh
// matrices, pivots, camera points, light positions, position/scale keys and rotation axes
// come back with y and z exchanged; colours (blocks and colour keys) come back unchanged.
//
// Layout of the written file:
//   0x4D4D main
//     0x3D3D mesh data: materials (0xAFFF), then one 0x4000 named block per mesh (0x4100),
//            light (0x4600) and camera (0x4700), in the order of the vectors below
//     0xB000 keyframer (when there are nodes or `keyframer` is set): 0xB008 segment, then
//            the nodes in order
// Chunk-level helpers at the end build deliberately odd files for tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine3d/math.h"

struct Face3dsDesc {
    uint16_t a{}, b{}, c{};
    uint16_t flags = 0;  // edge-visibility bits; the engine ignores them
};

// One face material group (0x4130): the faces drawn with the named material.
struct FaceGroup3dsDesc {
    std::string material{};
    std::vector<uint16_t> faces{};
};

struct Uv3dsDesc {
    float u, v;  // 0..1; the engine maps them to texels (u * 255, -(v * 255))
};

// Mesh matrix (0x4160): the object's local axes and origin in file space. The vertices are
// given in world space as a modeller stores them; the loader brings them back to object
// space with the inverse of this frame.
struct MeshMatrix3dsDesc {
    Vector3 x_axis{1, 0, 0};
    Vector3 y_axis{0, 1, 0};
    Vector3 z_axis{0, 0, 1};
    Vector3 origin{0, 0, 0};
};

struct Mesh3dsDesc {
    std::string name{};
    std::vector<Vector3> vertices{};  // 0x4110
    std::vector<Face3dsDesc> faces;  // 0x4120 (written when there are vertices or faces)
    std::vector<FaceGroup3dsDesc> groups{};  // 0x4130 inside the face list
    std::vector<Uv3dsDesc> mapping{};  // 0x4140, omitted when empty
    std::optional<MeshMatrix3dsDesc> matrix = MeshMatrix3dsDesc{};  // 0x4160; nullopt omits it
};

struct Material3dsDesc {
    std::string name{};          // 0xA000
    std::string texture_file{};  // 0xA200/0xA300, omitted when empty
    // 0xA050 with a 0x0031 float percent (or 0x0030 16-bit percent); omitted when unset.
    std::optional<float> transparency{};
    bool transparency_as_int = false;
};

// Omni light (0x4600).
struct Light3dsDesc {
    std::string name{};
    Vector3 position{0, 0, 0};
    Vector3 colour{1, 1, 1};        // 0x0010 floats, or 0x0011 bytes (colour * 255, rounded)
    bool colour_as_bytes = false;
};

// Target camera (0x4700).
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
    object = 0xB002,
    camera = 0xB003,
    target = 0xB004,
    light = 0xB005,
};

// One keyframer node. Chunks are written in this order: 0xB030 node number, 0xB010
// header, 0xB013 pivot, 0xB011 instance name, then the tracks. A dummy is an object node
// named "$$$DUMMY" with an instance name; the loader finds the instance name only where
// a pivot chunk precedes it, so give dummies a pivot.
struct Node3dsDesc {
    Node3dsKind kind = Node3dsKind::object;
    std::string name{};     // mesh, camera or light name, or "$$$DUMMY"
    int16_t node_id = 0;  // 0xB030
    int16_t parent_id = -1;
    uint16_t flags1 = 0, flags2 = 0;
    std::optional<Vector3> pivot{};              // 0xB013
    std::optional<std::string> instance_name{};  // 0xB011
    Track3dsDesc position{};  // 0xB020 (object, camera, target, light)
    Track3dsDesc rotation{};  // 0xB021 (object)
    Track3dsDesc scale{};     // 0xB022 (object)
    Track3dsDesc fov{};       // 0xB023 (camera)
    Track3dsDesc roll{};      // 0xB024 (camera)
    Track3dsDesc colour{};    // 0xB025 (light)
    Track3dsDesc morph{};     // 0xB026 (object)
};

struct Scene3dsDesc {
    std::vector<Material3dsDesc> materials{};
    std::vector<Mesh3dsDesc> meshes{};
    std::vector<Light3dsDesc> lights{};
    std::vector<Camera3dsDesc> cameras{};
    bool materials_after_objects = false;  // put the material blocks after the named objects
    std::vector<Node3dsDesc> nodes{};
    bool keyframer = false;  // write 0xB000 even without nodes
    uint32_t first_frame = 0, last_frame = 100;  // 0xB008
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
