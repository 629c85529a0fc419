// The records of one loaded 3D Studio scene. The loader fills them once, the preparation
// step adds normals, boxes, face records, tangents and the hierarchy links, and the
// animation code and the renderer read them every frame. Every array is allocated with
// mm_alloc (zero-filled) once, by the object that owns it, and never released; pointers
// between records, and an instance's shared arrays, do not own.
//
// Space is y-up (the file's y and z are exchanged on loading), camera roll and fov are in
// degrees, light colours are floats with 1.0 full intensity, texture coordinates are in
// texels of a 256 x 256 texture. Arrays sized count + 1 carry one spare element.
#pragma once
#include <cstdint>

#include "engine3d/math.h"

constexpr int32_t MAX_MATERIALS = 100;
constexpr int32_t SCENE_NAME_SIZE = 256;  // names hold at most 255 characters and a NUL
constexpr float DEFAULT_FOV = 49.0f;      // degrees; used when no camera gives a field of view

struct Material;
struct SceneObject;

// The vertex record that the renderer transforms, clips and projects and that every
// triangle filler takes.
struct FillVertex {
    float x, y, z;     // camera space; after projection screen x, screen y and 1/z
    float unused[3];   // read by no filler
    float u, v;        // texels of the 256 x 256 texture (wrap modulo 256)
    float map2_u, map2_v;
    float shade;       // light level 0..255
    float red, green, blue;
    uint32_t outcode;  // view-plane bits
};

// Keys of one track lie in one contiguous array in file order (frames ascending), linked
// by next/prev (null at the ends). A null track leaves its value unanimated.
struct VectorKey {
    Vector3 value;
    int32_t frame;
    float tension, continuity, bias, ease_to, ease_from;
    Vector3 tangent_in, tangent_out;  // Kochanek-Bartels tangents, set once after loading
    VectorKey* next;
    VectorKey* prev;
};

struct RotationKey {
    Quat rotation;  // absolute: the product of every increment up to this key
    int32_t frame;
    float tension, continuity, bias, ease_to, ease_from;
    RotationKey* next;
    RotationKey* prev;
};

struct FloatKey {
    float value;
    int32_t frame;
    float tension, continuity, bias, ease_to, ease_from;
    FloatKey* next;
    FloatKey* prev;
};

struct MorphKey {
    SceneObject* target;
    int32_t frame;
    float tension, continuity, bias, ease_to, ease_from;
    MorphKey* next;
    MorphKey* prev;
};

// One render record per triangle of a mesh.
struct Face {
    float colour;       // packed 0x00RRGGBB of the current frame, held as a float
    float unused[3];
    Material* material;
    FillVertex* vertex[3];
    uint32_t unused_word;
};

struct FaceIndices {
    int32_t a, b, c;
};

// A mesh from the file, or a keyframer dummy (no mesh; passes its transform on).
struct SceneObject {
    char name[SCENE_NAME_SIZE];
    int32_t vertex_count;
    int32_t face_count;  // the demo may set it to 0 to stop the object drawing
    int32_t child_count;
    int16_t parent_id;   // keyframer node number of the parent; -1 marks a root
    int16_t node_id;
    Vector3* vertices;        // object space: moved by the inverse mesh matrix and the pivot
    Vector3* vertex_normals;
    Vector3* face_normals;
    FaceIndices* face_indices;
    FillVertex* fill_vertices;  // u, v set at load; the renderer fills the rest per frame
    Face* faces;
    int32_t* face_materials;    // index into Scene.materials, 0 when no group names the face
    SceneObject* parent;
    SceneObject** children;
    RotationKey* rotation_track;
    VectorKey* position_track;
    VectorKey* scale_track;
    MorphKey* morph_track;
    Vector3 box_corners[8];     // corner (i, j, k) = (min|max x, min|max y, min|max z) at i + 2j + 4k
    Matrix world_matrix;
    int32_t is_morph_target;    // named by another object's morph track: never animated nor drawn
    int32_t is_dummy;
    int32_t has_mapping;        // the file gave texture coordinates
    int32_t clip_mask;          // view-plane bits crossed by the box this frame
    // For a keyframer node that places a mesh again: the mesh object whose normals,
    // triangles and face materials this one shares, and its vertices unless their pivots
    // differ. The filler vertices and face records, which the renderer writes every frame,
    // are its own. Null for an object that owns all its arrays.
    SceneObject* instance_of;
};

struct Material {
    char texture_file[SCENE_NAME_SIZE];  // empty when the material has no texture map
    char name[SCENE_NAME_SIZE];
    uint32_t* texture;        // 256 x 256 pixels drawn with
    uint32_t* texture2;       // second texture; never set in this program
    uint32_t* texture_block;  // the allocation that owns the texture pixels
    int32_t transparency;     // 1 when the file gave a transparency above zero
    int32_t mode;             // shading mode code
};

struct Light {
    Vector3 position;  // from the block (y and z exchanged like every point); replaced by the track
    VectorKey* position_track;
    VectorKey* colour_track;
    char name[SCENE_NAME_SIZE];
    Vector3 colour;
};

struct Camera {
    Vector3 position;
    Vector3 target;
    float roll;  // degrees
    float fov;   // degrees; holds the block's lens value until a track replaces it
    VectorKey* position_track;
    VectorKey* target_track;
    FloatKey* roll_track;
    FloatKey* fov_track;
    char name[SCENE_NAME_SIZE];
    Matrix view_matrix;
};

struct Scene {
    int32_t root_count;
    int32_t object_count;
    int32_t camera_count;
    int32_t light_count;
    int32_t material_count;  // material blocks in the file
    int32_t total_faces;
    int8_t prepared;
    SceneObject** roots;
    SceneObject* objects;
    Camera* cameras;
    Light* lights;
    Material materials[MAX_MATERIALS];
    Face** visible_faces;   // per frame, total_faces entries of room
    Face** deferred_faces;  // per frame: transparent faces, drawn last
    uint8_t* colour_table;  // handed to every filler; never set, so null
    int32_t deferred_count;
    int32_t visible_count;
    float view_planes[5][4];
    int32_t first_frame;
    int32_t last_frame;
};
