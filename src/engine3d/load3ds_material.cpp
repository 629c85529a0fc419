// Materials of a .3ds file: the slots named by material blocks and by face groups, their
// transparency and texture file names.
#include <cstring>

#include "engine3d/load3ds_reader.h"
#include "engine3d/scene.h"

bool load3ds_material_name(Load3ds& s, const Chunk& chunk) {
    // The next slot must stay below MAX_MATERIALS; with material_slot at MAX_MATERIALS - 2 the
    // last slot can still be taken, one more is refused.
    if (s.material_slot + 1 >= MAX_MATERIALS)
        return load3ds_fail(s, "more than %d material slots (offset %u)", MAX_MATERIALS, chunk.start);
    ChunkCursor c = load3ds_cursor(chunk);
    // The slot is claimed before its name is read, so a failed string read still leaves
    // material_slot pointing at it.
    s.material_slot++;
    return load3ds_string(s, c, s.scene->materials[s.material_slot].name);
}

// First slot among 0 .. the current one whose name is `name`; else the next free slot, made
// for this name (not counted in material_count).
bool load3ds_face_group_material(Load3ds& s, const char* name, int32_t& slot) {
    Scene* scene = s.scene;
    // Slots made earlier by face groups are searched too, so two groups naming one unknown
    // material share a slot; with duplicate names the lowest slot wins.
    for (int32_t i = 0; i <= s.material_slot; i++)
        if (std::strcmp(scene->materials[i].name, name) == 0) {
            slot = i;
            return true;
        }
    if (s.material_slot + 1 >= MAX_MATERIALS)
        return load3ds_fail(s, "face group names material \"%s\" beyond the %d material slots",
                            name, MAX_MATERIALS);
    // The made slot also becomes the current one, so material chunks read afterwards
    // (transparency, texture map) apply to it.
    s.material_slot++;
    std::strcpy(scene->materials[s.material_slot].name, name);
    slot = s.material_slot;
    return true;
}

static Material* current_material(Load3ds& s, const Chunk& chunk) {
    // material_slot below zero means no material name has been read yet.
    if (s.material_slot >= 0) return &s.scene->materials[s.material_slot];
    load3ds_fail(s, "material chunk 0x%04X at offset %u comes before any material name", chunk.id,
                 chunk.start);
    return nullptr;
}

bool load3ds_transparency(Load3ds& s, const Chunk& chunk) {
    Material* material = current_material(s, chunk);
    if (!material) return false;
    return load3ds_children(s, chunk, [&](const Chunk& sub) {
        ChunkCursor v = load3ds_cursor(sub);
        if (sub.id == CHUNK_PERCENT_INT) {
            uint16_t percent;
            if (!load3ds_u16(s, v, percent)) return false;
            // Only whether the amount is above zero is kept; a zero never clears a flag that an
            // earlier sub-chunk set.
            if (percent > 0) material->transparency = 1;
        } else if (sub.id == CHUNK_PERCENT_FLOAT) {
            float percent;
            if (!load3ds_float(s, v, percent)) return false;
            if (percent > 0.0f) material->transparency = 1;
        }
        return true;
    });
}

bool load3ds_texture_map(Load3ds& s, const Chunk& chunk) {
    Material* material = current_material(s, chunk);
    if (!material) return false;
    return load3ds_children(s, chunk, [&](const Chunk& sub) {
        ChunkCursor v = load3ds_cursor(sub);
        // Sub-chunks other than the map name are passed over; a second map name overwrites the
        // first.
        return sub.id != CHUNK_MAP_NAME || load3ds_string(s, v, material->texture_file);
    });
}
