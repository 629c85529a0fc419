// Omni lights of a .3ds file: position and colour.
#include <cstring>

#include "engine3d/load3ds_reader.h"
#include "engine3d/scene.h"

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
    return load3ds_children(s, c.pos, chunk.end, [&](const Chunk& sub) {
        ChunkCursor v = load3ds_cursor(sub);
        if (sub.id == CHUNK_COLOUR_FLOAT) return load3ds_vector(s, v, light->colour);
        if (sub.id == CHUNK_COLOUR_BYTES) {
            uint8_t r, g, b;
            if (!load3ds_u8(s, v, r) || !load3ds_u8(s, v, g) || !load3ds_u8(s, v, b)) return false;
            light->colour = {r / 255.0f, g / 255.0f, b / 255.0f};
        }
        return true;
    });
}
