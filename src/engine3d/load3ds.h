// Reading a 3D Studio .3ds file into a Scene, preparing it for drawing, and loading the
// textures its materials name.
#pragma once
#include <cstddef>
#include <cstdint>

struct Scene;

// Loads path (through the virtual files) into an empty, zero-filled scene and prepares it.
// Failures end the process with status 1 after one line on standard output:
//   missing file            FILE ERROR: 3ds file doesn't exist (path)
//   not a .3ds file         FILE ERROR: Not a valid 3ds file (path)
//   unknown morph target    3ds error: invalid 3ds file
//   malformed structure     3ds error: <what and where> (path)
void scene_load_3ds(const char* path, Scene* scene);

// The same reading from bytes in memory, without ending the process: returns null on
// success, or the refusal text (a static buffer, valid until the next call). The texts
// LOAD3DS_NOT_3DS and LOAD3DS_BAD_MORPH are returned by pointer for the two failures that
// have their own fixed lines. On failure the scene is partly filled and must not be drawn.
const char* scene_read_3ds(const uint8_t* bytes, size_t size, Scene* scene);
extern const char* const LOAD3DS_NOT_3DS;
extern const char* const LOAD3DS_BAD_MORPH;

// Gives every material 0 .. material_count - 1 its texture through the current driver's
// load_material, with the path directory + texture_file (the bare directory for materials
// without a texture).
void scene_load_textures(Scene* scene, const char* directory);
