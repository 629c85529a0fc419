// Mesh objects of a .3ds file: vertices, triangles with their material groups, texture
// coordinates and the mesh matrix; and the instances that show a mesh again.
#include <cstring>

#include "engine3d/load3ds_reader.h"
#include "engine3d/scene.h"
#include "resources/memory.h"

template <typename T>
static T* alloc_records(uint32_t count) {
    return static_cast<T*>(mm_alloc(uint32_t(count * sizeof(T))));
}

bool load3ds_new_object(Load3ds& s) {
    Scene* scene = s.scene;
    // Only a mesh block nested where the counting pass does not look gets here without room.
    if (scene->object_count >= s.object_capacity)
        return load3ds_fail(s, "more mesh objects than the file's object blocks");
    SceneObject* object = &scene->objects[scene->object_count++];
    std::memcpy(object->name, s.current_name, sizeof object->name);
    object->is_dummy = 0;
    s.current_object = object;
    return true;
}

static bool need_object(Load3ds& s, const Chunk& chunk) {
    if (s.current_object) return true;
    return load3ds_fail(s, "mesh chunk 0x%04X at offset %u comes before any mesh object", chunk.id,
                        chunk.start);
}

// The 16-bit count that opens a mesh list, checked against the record_size bytes each of
// its entries takes in the chunk.
static bool list_count(Load3ds& s, const Chunk& chunk, ChunkCursor& c, uint32_t record_size,
                       const char* what, uint16_t& n) {
    if (!need_object(s, chunk)) return false;
    c = load3ds_cursor(chunk);
    if (!load3ds_u16(s, c, n)) return false;
    if (c.end - c.pos < uint32_t(n) * record_size)
        return load3ds_fail(s, "%s count %u of chunk 0x%04X at offset %u exceeds its data", what, n,
                            chunk.id, chunk.start);
    return true;
}

bool load3ds_vertices(Load3ds& s, const Chunk& chunk) {
    ChunkCursor c;
    uint16_t n;
    if (!list_count(s, chunk, c, 12, "vertex", n)) return false;
    SceneObject* object = s.current_object;
    object->vertices = alloc_records<Vector3>(n + 1u);
    object->vertex_normals = alloc_records<Vector3>(n + 1u);
    object->fill_vertices = alloc_records<FillVertex>(n + 1u);
    object->vertex_count = n;
    for (uint32_t i = 0; i < n; i++) {
        if (!load3ds_vector(s, c, object->vertices[i])) return false;
        vector_swap_yz(object->vertices[i]);
    }
    return true;
}

static bool face_group(Load3ds& s, SceneObject* object, const Chunk& group) {
    ChunkCursor g = load3ds_cursor(group);
    char name[256];
    uint16_t count = 0;
    int32_t material = 0;
    if (!load3ds_string(s, g, name) || !load3ds_u16(s, g, count) ||
        !load3ds_face_group_material(s, name, material))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        uint16_t f;
        if (!load3ds_u16(s, g, f)) return false;
        if (f >= object->face_count)
            return load3ds_fail(s, "face group \"%s\" names face %u of %d in \"%s\"", name, f,
                                object->face_count, object->name);
        object->face_materials[f] = material;
    }
    return true;
}

bool load3ds_faces(Load3ds& s, const Chunk& chunk) {
    ChunkCursor c;
    uint16_t n;
    if (!list_count(s, chunk, c, 8, "face", n)) return false;
    SceneObject* object = s.current_object;
    object->face_indices = alloc_records<FaceIndices>(n + 1u);
    object->face_materials = alloc_records<int32_t>(n + 1u);
    object->face_normals = alloc_records<Vector3>(n + 1u);
    object->faces = alloc_records<Face>(n + 1u);
    object->face_count = n;
    for (uint32_t i = 0; i < n; i++) {
        uint16_t a, b, v, flags;
        load3ds_u16(s, c, a);
        load3ds_u16(s, c, b);
        load3ds_u16(s, c, v);
        load3ds_u16(s, c, flags);
        object->face_indices[i] = {a, b, v};
    }
    // Face material groups follow the triangles inside the same chunk.
    return load3ds_children(s, c.pos, chunk.end, [&](const Chunk& sub) {
        return sub.id != CHUNK_FACE_MATERIAL || face_group(s, object, sub);
    });
}

bool load3ds_check_faces(Load3ds& s) {
    for (int32_t i = 0; i < s.scene->object_count; i++) {
        const SceneObject& object = s.scene->objects[i];
        for (int32_t f = 0; f < object.face_count; f++) {
            const FaceIndices& t = object.face_indices[f];
            if (t.a >= object.vertex_count || t.b >= object.vertex_count ||
                t.c >= object.vertex_count)
                return load3ds_fail(s, "face %d of \"%s\" uses a vertex beyond its %d vertices", f,
                                    object.name, object.vertex_count);
        }
    }
    return true;
}

bool load3ds_mapping(Load3ds& s, const Chunk& chunk) {
    if (!need_object(s, chunk)) return false;
    ChunkCursor c = load3ds_cursor(chunk);
    uint16_t n;
    if (!load3ds_u16(s, c, n)) return false;
    SceneObject* object = s.current_object;
    if (n > object->vertex_count)
        return load3ds_fail(s, "%u texture coordinates for the %d vertices of \"%s\"", n,
                            object->vertex_count, object->name);
    for (uint32_t i = 0; i < n; i++) {
        float u, v;
        if (!load3ds_float(s, c, u) || !load3ds_float(s, c, v)) return false;
        object->fill_vertices[i].u = u * 255.0f;
        object->fill_vertices[i].v = -(v * 255.0f);
    }
    object->has_mapping = 1;
    return true;
}

bool load3ds_mesh_matrix(Load3ds& s, const Chunk& chunk) {
    if (!need_object(s, chunk)) return false;
    ChunkCursor c = load3ds_cursor(chunk);
    Vector3 axis[3], origin;
    if (!load3ds_vector(s, c, axis[0]) || !load3ds_vector(s, c, axis[1]) ||
        !load3ds_vector(s, c, axis[2]) || !load3ds_vector(s, c, origin))
        return false;
    vector_swap_yz(origin);
    Matrix m;
    matrix_identity(m);
    for (int r = 0; r < 3; r++) {
        m.m[4 * r + 0] = axis[r].x;
        m.m[4 * r + 1] = axis[r].y;
        m.m[4 * r + 2] = axis[r].z;
    }
    matrix_swap_yz(m);
    matrix_invert_axes(m, m);
    // The file stores vertices in world space; bring them back into the object's own.
    SceneObject* object = s.current_object;
    for (int32_t i = 0; i < object->vertex_count; i++)
        object->vertices[i] = matrix_transform_point(m, vector_sub(object->vertices[i], origin));
    return true;
}

static bool same_point(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// An instance reads the mesh's positions, normals, triangles and face materials, which do
// not change after loading. It owns what the renderer writes every frame (its filler
// vertices and face records), so each instance is drawn from its own. The mesh's vertices
// were moved by the mesh node's pivot; an instance whose pivot differs gets its own copy,
// moved by its pivot instead.
void load3ds_share_instances(Load3ds& s) {
    Scene* scene = s.scene;
    for (int32_t i = 0; i < scene->object_count; i++) {
        SceneObject& instance = scene->objects[i];
        const SceneObject* mesh = instance.instance_of;
        if (!mesh || mesh->is_dummy) continue;
        const Vector3& mesh_pivot = s.pivots[mesh - scene->objects];
        const Vector3& own_pivot = s.pivots[i];
        instance.vertex_count = mesh->vertex_count;
        instance.face_count = mesh->face_count;
        instance.has_mapping = mesh->has_mapping;
        instance.vertices = mesh->vertices;
        instance.vertex_normals = mesh->vertex_normals;
        instance.face_normals = mesh->face_normals;
        instance.face_indices = mesh->face_indices;
        instance.face_materials = mesh->face_materials;
        if (mesh->vertices && !same_point(mesh_pivot, own_pivot)) {
            const Vector3 shift = vector_sub(mesh_pivot, own_pivot);
            instance.vertices = alloc_records<Vector3>(uint32_t(mesh->vertex_count) + 1);
            for (int32_t v = 0; v < mesh->vertex_count; v++)
                instance.vertices[v] = vector_add(mesh->vertices[v], shift);
        }
        // Texture coordinates are copied when the scene is prepared (they may come from the
        // mesh's normals).
        if (mesh->fill_vertices)
            instance.fill_vertices = alloc_records<FillVertex>(uint32_t(mesh->vertex_count) + 1);
        if (mesh->faces) instance.faces = alloc_records<Face>(uint32_t(mesh->face_count) + 1);
    }
}
