// The .3ds loader: whole file in one buffer, a counting pass that sizes the arrays, a main
// pass that fills the records, then the preparation step. Malformed structure is refused
// with one line instead of being trusted: the reads are bounded by the chunk they belong
// to and every count and index is checked against the array it addresses.
#include "engine3d/load3ds.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine3d/load3ds_reader.h"
#include "engine3d/scene.h"
#include "resources/memory.h"
#include "resources/pack.h"
#include "engine3d/raster_driver.h"

const char* const LOAD3DS_NOT_3DS = "Not a valid 3ds file";
const char* const LOAD3DS_BAD_MORPH = "invalid 3ds file";

namespace {
constexpr int MAX_DEPTH = 32;  // real files nest about six deep; bounds the recursion
constexpr char DUMMY_NAME[] = "$$$DUMMY";
char refusal_text[320];
}  // namespace

bool load3ds_fail(Load3ds& s, const char* format, ...) {
    if (!s.failed) {
        va_list args;
        va_start(args, format);
        vsnprintf(refusal_text, sizeof refusal_text, format, args);
        va_end(args);
        s.failed = true;
    }
    return false;
}

bool load3ds_fail_text(Load3ds& s, const char* fixed_text) {
    if (!s.failed) {
        snprintf(refusal_text, sizeof refusal_text, "%s", fixed_text);
        s.failed = true;
    }
    return false;
}

bool load3ds_chunk(Load3ds& s, uint32_t offset, uint32_t parent_end, Chunk& out) {
    if (parent_end - offset < 6)
        return load3ds_fail(s, "chunk header at offset %u runs past its parent's end", offset);
    const uint8_t* p = s.data + offset;
    out.id = uint16_t(p[0] | p[1] << 8);
    const uint32_t length = uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 |
                            uint32_t(p[5]) << 24;
    if (length < 6)
        return load3ds_fail(s, "chunk 0x%04X at offset %u has length %u, below 6", out.id, offset,
                            length);
    if (length > parent_end - offset)
        return load3ds_fail(s, "chunk 0x%04X at offset %u runs past its parent's end", out.id,
                            offset);
    out.start = offset;
    out.content = offset + 6;
    out.end = offset + length;
    return true;
}

static bool too_short(Load3ds& s, const ChunkCursor& c) {
    return load3ds_fail(s, "chunk 0x%04X is too short for its content (offset %u)", c.id, c.pos);
}

bool load3ds_skip(Load3ds& s, ChunkCursor& c, uint32_t count) {
    if (c.end - c.pos < count) return too_short(s, c);
    c.pos += count;
    return true;
}

bool load3ds_u8(Load3ds& s, ChunkCursor& c, uint8_t& out) {
    if (c.end - c.pos < 1) return too_short(s, c);
    out = s.data[c.pos++];
    return true;
}

bool load3ds_u16(Load3ds& s, ChunkCursor& c, uint16_t& out) {
    if (c.end - c.pos < 2) return too_short(s, c);
    const uint8_t* p = s.data + c.pos;
    out = uint16_t(p[0] | p[1] << 8);
    c.pos += 2;
    return true;
}

bool load3ds_u32(Load3ds& s, ChunkCursor& c, uint32_t& out) {
    if (c.end - c.pos < 4) return too_short(s, c);
    const uint8_t* p = s.data + c.pos;
    out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    c.pos += 4;
    return true;
}

bool load3ds_float(Load3ds& s, ChunkCursor& c, float& out) {
    const uint32_t at = c.pos;
    uint32_t bits = 0;
    if (!load3ds_u32(s, c, bits)) return false;
    std::memcpy(&out, &bits, 4);
    // NaN and infinities would travel unchecked into the transforms and the fillers.
    if ((bits & 0x7F800000u) == 0x7F800000u)
        return load3ds_fail(s, "chunk 0x%04X holds a value that is not a finite number (offset %u)",
                            c.id, at);
    return true;
}

bool load3ds_vector(Load3ds& s, ChunkCursor& c, Vector3& out) {
    return load3ds_float(s, c, out.x) && load3ds_float(s, c, out.y) && load3ds_float(s, c, out.z);
}

bool load3ds_string(Load3ds& s, ChunkCursor& c, char* out) {
    const uint32_t available = c.end - c.pos;
    const uint8_t* p = s.data + c.pos;
    const void* nul = std::memchr(p, 0, available < 256 ? available : 256);
    if (!nul) {
        if (available < 256)
            return load3ds_fail(s, "chunk 0x%04X has a name without its terminating NUL (offset %u)",
                                c.id, c.pos);
        return load3ds_fail(s, "chunk 0x%04X has a name longer than 255 characters (offset %u)",
                            c.id, c.pos);
    }
    const uint32_t length = uint32_t(static_cast<const uint8_t*>(nul) - p);
    std::memcpy(out, p, length + 1);
    c.pos += length + 1;
    return true;
}

// Counting pass: objects (meshes and dummy nodes), cameras, lights and material blocks.
struct Counts {
    int64_t objects, cameras, lights, materials;
};

static bool is_dummy_header(Load3ds& s, const Chunk& header) {
    const uint32_t length = header.end - header.content;
    return length >= sizeof DUMMY_NAME &&
           std::memcmp(s.data + header.content, DUMMY_NAME, sizeof DUMMY_NAME) == 0;
}

static bool count_keyframer(Load3ds& s, const Chunk& keyframer, Counts& counts) {
    for (uint32_t at = keyframer.content; at < keyframer.end;) {
        Chunk node;
        if (!load3ds_chunk(s, at, keyframer.end, node)) return false;
        if (node.id == CHUNK_OBJECT_NODE) {
            for (uint32_t in = node.content; in < node.end;) {
                Chunk sub;
                if (!load3ds_chunk(s, in, node.end, sub)) return false;
                if (sub.id == CHUNK_NODE_HEADER && is_dummy_header(s, sub)) counts.objects++;
                in = sub.end;
            }
        }
        at = node.end;
    }
    return true;
}

static bool count_walk(Load3ds& s, uint32_t start, uint32_t end, int depth, Counts& counts) {
    if (depth > MAX_DEPTH) return load3ds_fail(s, "chunks nested too deep at offset %u", start);
    for (uint32_t at = start; at < end;) {
        Chunk c;
        if (!load3ds_chunk(s, at, end, c)) return false;
        switch (c.id) {
        case CHUNK_MAIN:
        case CHUNK_MESH_DATA:
            if (!count_walk(s, c.content, c.end, depth + 1, counts)) return false;
            break;
        case CHUNK_NAMED_OBJECT: {
            ChunkCursor cursor = load3ds_cursor(c);
            char name[256];
            if (!load3ds_string(s, cursor, name)) return false;
            if (!count_walk(s, cursor.pos, c.end, depth + 1, counts)) return false;
            break;
        }
        case CHUNK_TRIANGLE_MESH: counts.objects++; break;
        case CHUNK_LIGHT: counts.lights++; break;
        case CHUNK_CAMERA: counts.cameras++; break;
        case CHUNK_MATERIAL: counts.materials++; break;
        case CHUNK_KEYFRAMER:
            if (!count_keyframer(s, c, counts)) return false;
            break;
        default: break;
        }
        at = c.end;
    }
    return true;
}

static void* alloc_array(Load3ds& s, int64_t count, size_t size) {
    if (count <= 0) return nullptr;
    if (uint64_t(count) * size > 0x7FFFFFFFu) {
        load3ds_fail(s, "more records than this loader can hold (%lld)", (long long)count);
        return nullptr;
    }
    return mm_alloc(uint32_t(uint64_t(count) * size));
}

// Main pass.
static bool main_walk(Load3ds& s, uint32_t start, uint32_t end, int depth) {
    if (depth > MAX_DEPTH) return load3ds_fail(s, "chunks nested too deep at offset %u", start);
    for (uint32_t at = start; at < end;) {
        Chunk c;
        if (!load3ds_chunk(s, at, end, c)) return false;
        bool ok = true;
        switch (c.id) {
        case CHUNK_MAIN:
        case CHUNK_MESH_DATA:
        case CHUNK_MATERIAL:
            ok = main_walk(s, c.content, c.end, depth + 1);
            break;
        case CHUNK_NAMED_OBJECT: {
            ChunkCursor cursor = load3ds_cursor(c);
            ok = load3ds_string(s, cursor, s.current_name) &&
                 main_walk(s, cursor.pos, c.end, depth + 1);
            break;
        }
        case CHUNK_TRIANGLE_MESH:
            ok = load3ds_new_object(s) && main_walk(s, c.content, c.end, depth + 1);
            break;
        case CHUNK_VERTICES: ok = load3ds_vertices(s, c); break;
        case CHUNK_FACES: ok = load3ds_faces(s, c); break;
        case CHUNK_MAPPING: ok = load3ds_mapping(s, c); break;
        case CHUNK_MESH_MATRIX: ok = load3ds_mesh_matrix(s, c); break;
        case CHUNK_LIGHT: ok = load3ds_light(s, c); break;
        case CHUNK_CAMERA: ok = load3ds_camera(s, c); break;
        case CHUNK_MATERIAL_NAME: ok = load3ds_material_name(s, c); break;
        case CHUNK_TRANSPARENCY: ok = load3ds_transparency(s, c); break;
        case CHUNK_TEXTURE_MAP: ok = load3ds_texture_map(s, c); break;
        case CHUNK_KEYFRAMER: ok = load3ds_keyframer(s, c); break;
        default: break;
        }
        if (!ok) return false;
        at = c.end;
    }
    return true;
}

static bool read_scene(Load3ds& s) {
    if (s.size < 6 || s.data[0] != 0x4D || s.data[1] != 0x4D) return load3ds_fail_text(s, LOAD3DS_NOT_3DS);

    Counts counts{};
    if (!count_walk(s, 0, s.size, 0, counts)) return false;
    if (counts.materials > MAX_MATERIALS)
        return load3ds_fail(s, "%lld material blocks, more than %d", (long long)counts.materials,
                            MAX_MATERIALS);
    Scene* scene = s.scene;
    scene->objects = static_cast<SceneObject*>(alloc_array(s, counts.objects, sizeof(SceneObject)));
    scene->cameras = static_cast<Camera*>(alloc_array(s, counts.cameras, sizeof(Camera)));
    scene->lights = static_cast<Light*>(alloc_array(s, counts.lights, sizeof(Light)));
    s.named_by_keyframer = static_cast<uint8_t*>(alloc_array(s, counts.objects, 1));
    if (s.failed) return false;
    s.object_capacity = int32_t(counts.objects);
    s.camera_capacity = int32_t(counts.cameras);
    s.light_capacity = int32_t(counts.lights);
    scene->material_count = int32_t(counts.materials);
    scene->object_count = 0;
    scene->light_count = 0;
    s.material_slot = -1;

    if (!main_walk(s, 0, s.size, 0)) return false;
    return load3ds_check_faces(s);
}

const char* scene_read_3ds(const uint8_t* bytes, size_t size, Scene* scene) {
    Load3ds s{};
    if (size > 0x7FFFFFFFu) return "file too large";
    s.data = bytes;
    s.size = uint32_t(size);
    s.scene = scene;
    const bool ok = read_scene(s);
    if (ok) {
        // Without a keyframer that names objects nothing places them in a hierarchy: each is
        // a root, so that a plain mesh file still shows. Otherwise objects it never names stay
        // out of the hierarchy (their node number 0 would make them their own child).
        if (!s.keyframer_names_objects)
            for (int32_t i = 0; i < scene->object_count; i++) {
                scene->objects[i].parent_id = -1;
                s.named_by_keyframer[i] = 1;
            }
        scene_prepare(scene);
        scene_link_hierarchy(scene, s.named_by_keyframer);
    }
    mm_free(s.named_by_keyframer);
    if (ok) return nullptr;
    if (std::strcmp(refusal_text, LOAD3DS_NOT_3DS) == 0) return LOAD3DS_NOT_3DS;
    if (std::strcmp(refusal_text, LOAD3DS_BAD_MORPH) == 0) return LOAD3DS_BAD_MORPH;
    return refusal_text;
}

void scene_load_3ds(const char* path, Scene* scene) {
    char name[1024];
    snprintf(name, sizeof name, "%s", path);
    VFile* file = vfile_open(name);
    if (!file->stream) file_error("3ds file doesn't exist", path);
    const uint32_t size = file->size;
    uint8_t* buffer = static_cast<uint8_t*>(mm_alloc(size));
    const uint32_t got = size ? vfile_read(file, buffer, size) : 0;
    vfile_close(file);

    const char* refusal = scene_read_3ds(buffer, got, scene);
    mm_free(buffer);
    if (!refusal) return;
    if (refusal == LOAD3DS_NOT_3DS) file_error(LOAD3DS_NOT_3DS, path);
    if (refusal == LOAD3DS_BAD_MORPH)
        printf("3ds error: %s\n", LOAD3DS_BAD_MORPH);
    else
        printf("3ds error: %s (%s)\n", refusal, path);
    fflush(stdout);
    resources_exit(1);
}

void scene_load_textures(Scene* scene, const char* directory) {
    for (int32_t i = 0; i < scene->material_count; i++) {
        Material* material = &scene->materials[i];
        char path[512];  // directory plus a name of up to 255 characters, never cut
        snprintf(path, sizeof path, "%s%s", directory, material->texture_file);
        current_driver->load_material(material, path);
    }
}
