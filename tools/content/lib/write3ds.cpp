/*
 * Serialises a scene description into the chunked binary layout of a .3ds file. Every chunk is a
 * 16-bit id and a 32-bit little-endian length, followed by its body and any nested chunks.
 * chunk3ds_begin reserves the length and records the chunk's start on Chunk3dsWriter::open;
 * chunk3ds_end pops that start and patches in the size, so every begin must be matched by an end
 * in reverse order. The per-item writers for materials, meshes, lights, cameras and keyframer
 * nodes emit primitives between such pairs, and write3ds nests them all under the main chunk.
 */
#include "content/lib/write3ds.h"

#include <bit>
#include <cmath>

#include "content/lib/pcx_write.h"

void chunk3ds_u8(Chunk3dsWriter& w, uint8_t v) { w.bytes.push_back(v); }

void chunk3ds_u16(Chunk3dsWriter& w, uint16_t v) {
    w.bytes.push_back(uint8_t(v));
    w.bytes.push_back(uint8_t(v >> 8));
}

// All multi-byte values are little-endian: 0x12345678 is stored as 78 56 34 12.
void chunk3ds_u32(Chunk3dsWriter& w, uint32_t v) {
    for (int i = 0; i < 4; i++) w.bytes.push_back(uint8_t(v >> (8 * i)));
}

// The float's IEEE bits are stored unchanged, in the same byte order as a u32.
void chunk3ds_float(Chunk3dsWriter& w, float v) { chunk3ds_u32(w, std::bit_cast<uint32_t>(v)); }

void chunk3ds_vector(Chunk3dsWriter& w, const Vector3& v) {
    chunk3ds_float(w, v.x);
    chunk3ds_float(w, v.y);
    chunk3ds_float(w, v.z);
}

// An empty string still writes its terminating zero byte.
void chunk3ds_string(Chunk3dsWriter& w, const std::string& s) {
    w.bytes.insert(w.bytes.end(), s.begin(), s.end());
    w.bytes.push_back(0);
}

void chunk3ds_begin(Chunk3dsWriter& w, uint16_t id) {
    w.open.push_back(w.bytes.size());
    chunk3ds_u16(w, id);
    chunk3ds_u32(w, 0);  // length, patched by chunk3ds_end
}

// The length covers the 6-byte header and everything written since: a name chunk holding "Ab" is 6
// + 3 = 9 bytes.
void chunk3ds_end(Chunk3dsWriter& w) {
    const size_t start = w.open.back();
    w.open.pop_back();
    const uint32_t length = uint32_t(w.bytes.size() - start);
    for (int i = 0; i < 4; i++) w.bytes[start + 2 + i] = uint8_t(length >> (8 * i));
}

void chunk3ds_track(Chunk3dsWriter& w, uint16_t id, std::span<const Key3dsDesc> keys) {
    chunk3ds_begin(w, id);
    chunk3ds_u16(w, 0);  // track flags
    chunk3ds_u32(w, 0);  // two unused words
    chunk3ds_u32(w, 0);
    chunk3ds_u32(w, uint32_t(keys.size()));
    for (const Key3dsDesc& key : keys) {
        chunk3ds_u32(w, key.frame);
        const std::optional<float>* spline[5] = {&key.tension, &key.continuity, &key.bias,
                                                 &key.ease_to, &key.ease_from};
        // Bit 0 marks tension, then continuity, bias, ease_to and ease_from up to bit 4. With
        // tension and bias given, flags is 5 and two floats follow, in that same order.
        uint16_t flags = 0;
        for (int bit = 0; bit < 5; bit++)
            if (spline[bit]->has_value()) flags |= uint16_t(1u << bit);
        chunk3ds_u16(w, flags);
        for (const std::optional<float>* value : spline)
            if (value->has_value()) chunk3ds_float(w, **value);
        // The payload depends on the track id: four floats for rotation, one for fov and roll, a
        // string for morph, and three for every other id. A position key without spline values
        // takes 4 + 2 + 12 = 18 bytes.
        switch (id) {
        case CHUNK_ROTATION_TRACK:  // angle, axis
            for (float f : key.value) chunk3ds_float(w, f);
            break;
        case CHUNK_FOV_TRACK:
        case CHUNK_ROLL_TRACK:
            chunk3ds_float(w, key.value[0]);
            break;
        case CHUNK_MORPH_TRACK:
            chunk3ds_string(w, key.morph_target);
            break;
        default:  // position, scale, colour
            for (int i = 0; i < 3; i++) chunk3ds_float(w, key.value[i]);
            break;
        }
    }
    chunk3ds_end(w);
}

static void write_material(Chunk3dsWriter& w, const Material3dsDesc& m) {
    chunk3ds_begin(w, CHUNK_MATERIAL);
    chunk3ds_begin(w, CHUNK_MATERIAL_NAME);
    chunk3ds_string(w, m.name);
    chunk3ds_end(w);
    if (m.transparency) {
        chunk3ds_begin(w, CHUNK_TRANSPARENCY);
        // The integer form rounds to nearest: 37.6 becomes 38.
        if (m.transparency_as_int) {
            chunk3ds_begin(w, CHUNK_PERCENT_INT);
            chunk3ds_u16(w, uint16_t(std::lround(*m.transparency)));
        } else {
            chunk3ds_begin(w, CHUNK_PERCENT_FLOAT);
            chunk3ds_float(w, *m.transparency);
        }
        // These two ends close the percent chunk and then CHUNK_TRANSPARENCY.
        chunk3ds_end(w);
        chunk3ds_end(w);
    }
    if (!m.texture_file.empty()) {
        chunk3ds_begin(w, CHUNK_TEXTURE_MAP);
        chunk3ds_begin(w, CHUNK_MAP_NAME);
        chunk3ds_string(w, m.texture_file);
        chunk3ds_end(w);
        chunk3ds_end(w);
    }
    chunk3ds_end(w);
}

static void write_mesh(Chunk3dsWriter& w, const Mesh3dsDesc& mesh) {
    chunk3ds_begin(w, CHUNK_NAMED_OBJECT);
    chunk3ds_string(w, mesh.name);
    chunk3ds_begin(w, CHUNK_TRIANGLE_MESH);
    // A mesh with faces but no vertices still gets a vertex chunk with count 0. The face chunk
    // below uses the same test, so both chunks are present or both are absent.
    if (!mesh.vertices.empty() || !mesh.faces.empty()) {
        chunk3ds_begin(w, CHUNK_VERTICES);
        chunk3ds_u16(w, uint16_t(mesh.vertices.size()));
        for (const Vector3& v : mesh.vertices) chunk3ds_vector(w, v);
        chunk3ds_end(w);
    }
    if (!mesh.mapping.empty()) {
        chunk3ds_begin(w, CHUNK_MAPPING);
        chunk3ds_u16(w, uint16_t(mesh.mapping.size()));
        for (const Uv3dsDesc& uv : mesh.mapping) {
            chunk3ds_float(w, uv.u);
            chunk3ds_float(w, uv.v);
        }
        chunk3ds_end(w);
    }
    if (mesh.matrix) {
        chunk3ds_begin(w, CHUNK_MESH_MATRIX);
        chunk3ds_vector(w, mesh.matrix->x_axis);
        chunk3ds_vector(w, mesh.matrix->y_axis);
        chunk3ds_vector(w, mesh.matrix->z_axis);
        chunk3ds_vector(w, mesh.matrix->origin);
        chunk3ds_end(w);
    }
    if (!mesh.vertices.empty() || !mesh.faces.empty()) {
        chunk3ds_begin(w, CHUNK_FACES);
        chunk3ds_u16(w, uint16_t(mesh.faces.size()));
        for (const Face3dsDesc& f : mesh.faces) {
            chunk3ds_u16(w, f.a);
            chunk3ds_u16(w, f.b);
            chunk3ds_u16(w, f.c);
            chunk3ds_u16(w, f.flags);
        }
        // Face groups are nested inside the face chunk, so a mesh with neither vertices nor faces
        // writes no groups.
        for (const FaceGroup3dsDesc& group : mesh.groups) {
            chunk3ds_begin(w, CHUNK_FACE_MATERIAL);
            chunk3ds_string(w, group.material);
            chunk3ds_u16(w, uint16_t(group.faces.size()));
            for (uint16_t face : group.faces) chunk3ds_u16(w, face);
            chunk3ds_end(w);
        }
        chunk3ds_end(w);
    }
    // These close the triangle mesh and then the named object.
    chunk3ds_end(w);
    chunk3ds_end(w);
}

static void write_light(Chunk3dsWriter& w, const Light3dsDesc& light) {
    chunk3ds_begin(w, CHUNK_NAMED_OBJECT);
    chunk3ds_string(w, light.name);
    chunk3ds_begin(w, CHUNK_LIGHT);
    chunk3ds_vector(w, light.position);
    // Byte colours are clamped to 0..1 before scaling and rounding: 0.5 gives 128 (127.5 rounded
    // away from zero), 1.2 gives 255, and -0.1 gives 0.
    if (light.colour_as_bytes) {
        chunk3ds_begin(w, CHUNK_COLOUR_BYTES);
        for (float c : {light.colour.x, light.colour.y, light.colour.z})
            chunk3ds_u8(w, uint8_t(std::lround(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f)));
    } else {
        chunk3ds_begin(w, CHUNK_COLOUR_FLOAT);
        chunk3ds_vector(w, light.colour);
    }
    // The three ends close the colour chunk, CHUNK_LIGHT and the named object.
    chunk3ds_end(w);
    chunk3ds_end(w);
    chunk3ds_end(w);
}

static void write_camera(Chunk3dsWriter& w, const Camera3dsDesc& camera) {
    chunk3ds_begin(w, CHUNK_NAMED_OBJECT);
    chunk3ds_string(w, camera.name);
    chunk3ds_begin(w, CHUNK_CAMERA);
    chunk3ds_vector(w, camera.position);
    chunk3ds_vector(w, camera.target);
    chunk3ds_float(w, camera.roll);
    chunk3ds_float(w, camera.lens);
    chunk3ds_end(w);
    chunk3ds_end(w);
}

static void write_instance_name(Chunk3dsWriter& w, const Node3dsDesc& node, InstanceName3dsPlace place) {
    // Called at four points of write_node. Only the call matching instance_name_place writes, so
    // the name appears at most once.
    if (!node.instance_name || node.instance_name_place != place) return;
    chunk3ds_begin(w, CHUNK_INSTANCE_NAME);
    chunk3ds_string(w, *node.instance_name);
    chunk3ds_end(w);
}

static void write_node(Chunk3dsWriter& w, const Node3dsDesc& node) {
    // The node kind's enum value is itself the chunk id.
    chunk3ds_begin(w, uint16_t(node.kind));
    chunk3ds_begin(w, CHUNK_NODE_ID);
    chunk3ds_u16(w, uint16_t(node.node_id));
    chunk3ds_end(w);
    write_instance_name(w, node, InstanceName3dsPlace::before_header);
    chunk3ds_begin(w, CHUNK_NODE_HEADER);
    chunk3ds_string(w, node.name);
    chunk3ds_u16(w, node.flags1);
    chunk3ds_u16(w, node.flags2);
    // The default parent -1 is stored as 0xFFFF.
    chunk3ds_u16(w, uint16_t(node.parent_id));
    chunk3ds_end(w);
    write_instance_name(w, node, InstanceName3dsPlace::after_header);
    if (node.pivot) {
        chunk3ds_begin(w, CHUNK_PIVOT);
        chunk3ds_vector(w, *node.pivot);
        chunk3ds_end(w);
    }
    write_instance_name(w, node, InstanceName3dsPlace::after_pivot);
    const std::pair<uint16_t, const Track3dsDesc*> tracks[] = {
        {CHUNK_POSITION_TRACK, &node.position}, {CHUNK_ROTATION_TRACK, &node.rotation},
        {CHUNK_SCALE_TRACK, &node.scale},       {CHUNK_FOV_TRACK, &node.fov},
        {CHUNK_ROLL_TRACK, &node.roll},         {CHUNK_COLOUR_TRACK, &node.colour},
        {CHUNK_MORPH_TRACK, &node.morph},
    };
    // Tracks follow this fixed order whatever the node kind. An absent optional writes nothing,
    // while an empty vector writes a track with zero keys.
    for (const auto& [id, track] : tracks)
        if (track->has_value()) chunk3ds_track(w, id, **track);
    write_instance_name(w, node, InstanceName3dsPlace::after_tracks);
    chunk3ds_end(w);
}

std::vector<uint8_t> write3ds(const Scene3dsDesc& scene) {
    Chunk3dsWriter w;
    chunk3ds_begin(w, CHUNK_MAIN);
    chunk3ds_begin(w, CHUNK_MESH_DATA);
    // materials_after_objects only moves the material blocks; meshes, lights and cameras keep this
    // order either way.
    if (!scene.materials_after_objects)
        for (const Material3dsDesc& m : scene.materials) write_material(w, m);
    for (const Mesh3dsDesc& mesh : scene.meshes) write_mesh(w, mesh);
    for (const Light3dsDesc& light : scene.lights) write_light(w, light);
    for (const Camera3dsDesc& camera : scene.cameras) write_camera(w, camera);
    if (scene.materials_after_objects)
        for (const Material3dsDesc& m : scene.materials) write_material(w, m);
    chunk3ds_end(w);
    // With neither nodes nor the keyframer flag, the file ends after the mesh data.
    if (scene.keyframer || !scene.nodes.empty()) {
        chunk3ds_begin(w, CHUNK_KEYFRAMER);
        chunk3ds_begin(w, CHUNK_SEGMENT);
        chunk3ds_u32(w, scene.first_frame);
        chunk3ds_u32(w, scene.last_frame);
        chunk3ds_end(w);
        for (const Node3dsDesc& node : scene.nodes) write_node(w, node);
        chunk3ds_end(w);
    }
    chunk3ds_end(w);
    return std::move(w.bytes);
}

bool write3ds_file(const char* path, const Scene3dsDesc& scene) {
    // The whole scene is serialised before any file is touched.
    const std::vector<uint8_t> bytes = write3ds(scene);
    return write_file_bytes(path, bytes);
}
