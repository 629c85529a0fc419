// The vocabulary of the 3D Studio .3ds format as this program reads and writes it: chunk
// ids and the node name that marks a keyframer dummy. The loader, the writer of the demo's
// scenes and the tests all spell the format with these names.
#pragma once
#include <cstdint>

enum Chunk3ds : uint16_t {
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

// An object node with this name is a dummy: no mesh, named by its instance-name chunk.
constexpr char DUMMY_NODE_NAME[] = "$$$DUMMY";

// A chunk's header: 16-bit id, then its 32-bit length including these bytes.
constexpr uint32_t CHUNK_HEADER_SIZE = 6;
