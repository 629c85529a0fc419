// One-time preparation of a loaded scene: boxes, normals, environment mapping for meshes
// without texture coordinates, face records, face-list storage, tangents; then the
// parent/child links.
#include <algorithm>
#include <cfloat>

#include "engine3d/animate.h"
#include "engine3d/load3ds_reader.h"
#include "engine3d/scene.h"
#include "resources/memory.h"

static void object_box(SceneObject* object) {
    Vector3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    if (object->vertex_count == 0) lo = hi = {0, 0, 0};
    for (int32_t i = 0; i < object->vertex_count; i++) {
        const Vector3& p = object->vertices[i];
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 2; i++)
                object->box_corners[i + 2 * j + 4 * k] = {i ? hi.x : lo.x, j ? hi.y : lo.y,
                                                          k ? hi.z : lo.z};
}

static void object_normals(SceneObject* object) {
    const Vector3* p = object->vertices;
    for (int32_t f = 0; f < object->face_count; f++) {
        const FaceIndices& t = object->face_indices[f];
        Vector3 n = vector_cross(vector_sub(p[t.a], p[t.c]), vector_sub(p[t.a], p[t.b]));
        vector_normalize(n);
        object->face_normals[f] = n;
    }
    // Each face adds its normal once to each distinct vertex it uses, in face order: the
    // same sums as testing every vertex against every face, in linear time.
    int32_t* uses = static_cast<int32_t*>(mm_alloc(uint32_t(object->vertex_count + 1) * 4));
    Vector3* sum = object->vertex_normals;
    for (int32_t f = 0; f < object->face_count; f++) {
        const FaceIndices& t = object->face_indices[f];
        const Vector3& n = object->face_normals[f];
        sum[t.a] = vector_add(sum[t.a], n);
        uses[t.a]++;
        if (t.b != t.a) {
            sum[t.b] = vector_add(sum[t.b], n);
            uses[t.b]++;
        }
        if (t.c != t.a && t.c != t.b) {
            sum[t.c] = vector_add(sum[t.c], n);
            uses[t.c]++;
        }
    }
    for (int32_t v = 0; v < object->vertex_count; v++) {
        if (uses[v] == 0) continue;  // keeps a zero normal and its texture coordinates
        const float count = float(uses[v]);
        Vector3 n{sum[v].x / count, sum[v].y / count, sum[v].z / count};
        vector_normalize(n);
        sum[v] = n;
        if (!object->has_mapping) {
            // A static environment map from the object-space normal.
            object->fill_vertices[v].u = n.x * 127.0f + 128.0f;
            object->fill_vertices[v].v = n.y * 127.0f + 128.0f;
        }
    }
    mm_free(uses);
}

// An instance shares its mesh's normals, prepared before it (the mesh comes first in
// objects order), and takes the texture coordinates of the mesh's filler vertices.
static void instance_mapping(SceneObject* instance) {
    const FillVertex* from = instance->instance_of->fill_vertices;
    for (int32_t v = 0; v < instance->vertex_count; v++) {
        instance->fill_vertices[v].u = from[v].u;
        instance->fill_vertices[v].v = from[v].v;
    }
}

void scene_prepare(Scene* scene) {
    if (scene->prepared == 1) return;
    for (int32_t i = 0; i < scene->object_count; i++)
        if (!scene->objects[i].is_dummy) object_box(&scene->objects[i]);
    for (int32_t i = 0; i < scene->object_count; i++) {
        SceneObject* object = &scene->objects[i];
        if (object->is_dummy) continue;
        if (object->instance_of)
            instance_mapping(object);
        else
            object_normals(object);
        scene->total_faces += object->face_count;
        for (int32_t f = 0; f < object->face_count; f++) {
            const FaceIndices& t = object->face_indices[f];
            Face& face = object->faces[f];
            face.material = &scene->materials[object->face_materials[f]];
            face.vertex[0] = &object->fill_vertices[t.a];
            face.vertex[1] = &object->fill_vertices[t.b];
            face.vertex[2] = &object->fill_vertices[t.c];
        }
    }
    scene->visible_faces = static_cast<Face**>(mm_alloc(uint32_t(scene->total_faces) * sizeof(Face*)));
    scene->deferred_faces = static_cast<Face**>(mm_alloc(uint32_t(scene->total_faces) * sizeof(Face*)));
    scene->prepared = 1;
    scene_prepare_tracks(scene);
}

// Claims the children of `parent`: the objects in the hierarchy whose parent_id is its
// node_id, in objects order. An object is taken by the first parent that claims it and
// never by itself, so repeated node numbers (two meshes of one name, or a malformed file)
// still give a forest in which parent and children agree, and every walk of it ends.
// by_parent lists the object indices sorted by parent_id, objects order within one value,
// so a parent looks only at the objects that name its node.
static void claim_children(Scene* scene, SceneObject* parent, const uint8_t* linked,
                           uint8_t* placed, const int32_t* by_parent) {
    const int32_t n = scene->object_count;
    const SceneObject* objects = scene->objects;
    const int16_t id = parent->node_id;
    const int32_t* first = std::lower_bound(by_parent, by_parent + n, id, [&](int32_t i, int16_t v) {
        return objects[i].parent_id < v;
    });
    const int32_t* last = first;
    while (last < by_parent + n && objects[*last].parent_id == id) last++;
    auto claims = [&](int32_t i) { return linked[i] && !placed[i] && &objects[i] != parent; };
    int32_t count = 0;
    for (const int32_t* i = first; i < last; i++)
        if (claims(*i)) count++;
    if (count == 0) return;
    parent->children = static_cast<SceneObject**>(mm_alloc(uint32_t(count) * sizeof(SceneObject*)));
    for (const int32_t* i = first; i < last; i++)
        if (claims(*i)) {
            placed[*i] = 1;
            scene->objects[*i].parent = parent;
            parent->children[parent->child_count++] = &scene->objects[*i];
        }
}

void scene_link_hierarchy(Scene* scene, const uint8_t* linked) {
    const int32_t n = scene->object_count;
    if (n == 0) return;
    uint8_t* all = nullptr;
    if (!linked) {
        all = static_cast<uint8_t*>(mm_alloc(uint32_t(n)));
        for (int32_t i = 0; i < n; i++) all[i] = 1;
        linked = all;
    }
    uint8_t* placed = static_cast<uint8_t*>(mm_alloc(uint32_t(n)));
    for (int32_t i = 0; i < n; i++)
        if (linked[i] && scene->objects[i].parent_id == -1) scene->root_count++;
    if (scene->root_count > 0)
        scene->roots =
            static_cast<SceneObject**>(mm_alloc(uint32_t(scene->root_count) * sizeof(SceneObject*)));
    int32_t r = 0;
    for (int32_t i = 0; i < n; i++)
        if (linked[i] && scene->objects[i].parent_id == -1) {
            scene->roots[r++] = &scene->objects[i];
            placed[i] = 1;
        }
    // Depth first from each root in order, with an explicit stack: a long parent chain in a
    // file must not exhaust the program's stack. Each object is pushed at most once.
    SceneObject** stack = static_cast<SceneObject**>(mm_alloc(uint32_t(n) * sizeof(SceneObject*)));
    int32_t* by_parent = static_cast<int32_t*>(mm_alloc(uint32_t(n) * sizeof(int32_t)));
    for (int32_t i = 0; i < n; i++) by_parent[i] = i;
    std::stable_sort(by_parent, by_parent + n, [&](int32_t a, int32_t b) {
        return scene->objects[a].parent_id < scene->objects[b].parent_id;
    });
    for (int32_t i = 0; i < scene->root_count; i++) {
        int32_t top = 0;
        stack[top++] = scene->roots[i];
        while (top > 0) {
            SceneObject* parent = stack[--top];
            claim_children(scene, parent, linked, placed, by_parent);
            for (int32_t c = parent->child_count - 1; c >= 0; c--) stack[top++] = parent->children[c];
        }
    }
    mm_free(stack);
    mm_free(by_parent);
    mm_free(placed);
    mm_free(all);
}
