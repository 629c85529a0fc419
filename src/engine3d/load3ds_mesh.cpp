// Mesh data of a .3ds file: mesh objects, lights, cameras and materials.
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
    // Only a 0x4100 nested where the counting pass does not look gets here without room.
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

// First slot among 0 .. the current one whose name is `name`; else the next free slot, made
// for this name (not counted in material_count).
static bool face_group_material(Load3ds& s, const char* name, int32_t& out) {
    Scene* scene = s.scene;
    for (int32_t i = 0; i <= s.material_slot; i++)
        if (std::strcmp(scene->materials[i].name, name) == 0) {
            out = i;
            return true;
        }
    if (s.material_slot + 1 >= MAX_MATERIALS)
        return load3ds_fail(s, "face group names material \"%s\" beyond the %d material slots",
                            name, MAX_MATERIALS);
    s.material_slot++;
    std::strcpy(scene->materials[s.material_slot].name, name);
    out = s.material_slot;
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
    for (uint32_t at = c.pos; at < chunk.end;) {
        Chunk sub;
        if (!load3ds_chunk(s, at, chunk.end, sub)) return false;
        if (sub.id == CHUNK_FACE_MATERIAL) {
            ChunkCursor g = load3ds_cursor(sub);
            char name[256];
            uint16_t count = 0;
            int32_t material = 0;
            if (!load3ds_string(s, g, name) || !load3ds_u16(s, g, count) ||
                !face_group_material(s, name, material))
                return false;
            for (uint32_t i = 0; i < count; i++) {
                uint16_t f;
                if (!load3ds_u16(s, g, f)) return false;
                if (f >= object->face_count)
                    return load3ds_fail(s, "face group \"%s\" names face %u of %d in \"%s\"", name,
                                        f, object->face_count, object->name);
                object->face_materials[f] = material;
            }
        }
        at = sub.end;
    }
    return true;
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

bool load3ds_light(Load3ds& s, const Chunk& chunk) {
    Scene* scene = s.scene;
    if (scene->light_count >= s.light_capacity)
        return load3ds_fail(s, "more lights than the file's light blocks");
    Light* light = &scene->lights[scene->light_count++];
    std::memcpy(light->name, s.current_name, sizeof light->name);
    ChunkCursor c = load3ds_cursor(chunk);
    if (!load3ds_vector(s, c, light->position)) return false;
    // Kept when no position track replaces it, so it must be in the engine's space too.
    vector_swap_yz(light->position);
    for (uint32_t at = c.pos; at < chunk.end;) {
        Chunk sub;
        if (!load3ds_chunk(s, at, chunk.end, sub)) return false;
        ChunkCursor v = load3ds_cursor(sub);
        if (sub.id == CHUNK_COLOUR_FLOAT) {
            if (!load3ds_vector(s, v, light->colour)) return false;
        } else if (sub.id == CHUNK_COLOUR_BYTES) {
            uint8_t r, g, b;
            if (!load3ds_u8(s, v, r) || !load3ds_u8(s, v, g) || !load3ds_u8(s, v, b)) return false;
            light->colour = {r / 255.0f, g / 255.0f, b / 255.0f};
        }
        at = sub.end;
    }
    return true;
}

bool load3ds_camera(Load3ds& s, const Chunk& chunk) {
    Scene* scene = s.scene;
    if (scene->camera_count >= s.camera_capacity)
        return load3ds_fail(s, "more cameras than the file's camera blocks");
    Camera* camera = &scene->cameras[scene->camera_count];
    ChunkCursor c = load3ds_cursor(chunk);
    if (!load3ds_vector(s, c, camera->position) || !load3ds_vector(s, c, camera->target) ||
        !load3ds_float(s, c, camera->roll) || !load3ds_float(s, c, camera->fov))
        return false;
    std::memcpy(camera->name, s.current_name, sizeof camera->name);
    vector_swap_yz(camera->position);
    vector_swap_yz(camera->target);
    scene->camera_count++;
    return true;
}

bool load3ds_material_name(Load3ds& s, const Chunk& chunk) {
    if (s.material_slot + 1 >= MAX_MATERIALS)
        return load3ds_fail(s, "more than %d material slots (offset %u)", MAX_MATERIALS, chunk.start);
    ChunkCursor c = load3ds_cursor(chunk);
    s.material_slot++;
    return load3ds_string(s, c, s.scene->materials[s.material_slot].name);
}

static bool need_material(Load3ds& s, const Chunk& chunk) {
    if (s.material_slot >= 0) return true;
    return load3ds_fail(s, "material chunk 0x%04X at offset %u comes before any material name",
                        chunk.id, chunk.start);
}

bool load3ds_transparency(Load3ds& s, const Chunk& chunk) {
    if (!need_material(s, chunk)) return false;
    Material* material = &s.scene->materials[s.material_slot];
    for (uint32_t at = chunk.content; at < chunk.end;) {
        Chunk sub;
        if (!load3ds_chunk(s, at, chunk.end, sub)) return false;
        ChunkCursor v = load3ds_cursor(sub);
        if (sub.id == CHUNK_PERCENT_INT) {
            uint16_t percent;
            if (!load3ds_u16(s, v, percent)) return false;
            if (percent > 0) material->transparency = 1;
        } else if (sub.id == CHUNK_PERCENT_FLOAT) {
            float percent;
            if (!load3ds_float(s, v, percent)) return false;
            if (percent > 0.0f) material->transparency = 1;
        }
        at = sub.end;
    }
    return true;
}

bool load3ds_texture_map(Load3ds& s, const Chunk& chunk) {
    if (!need_material(s, chunk)) return false;
    Material* material = &s.scene->materials[s.material_slot];
    for (uint32_t at = chunk.content; at < chunk.end;) {
        Chunk sub;
        if (!load3ds_chunk(s, at, chunk.end, sub)) return false;
        if (sub.id == CHUNK_MAP_NAME) {
            ChunkCursor v = load3ds_cursor(sub);
            if (!load3ds_string(s, v, material->texture_file)) return false;
        }
        at = sub.end;
    }
    return true;
}
