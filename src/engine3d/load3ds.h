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

// Why bytes were refused; each kind has its own line in scene_load_3ds.
enum class Load3dsStatus : uint8_t { ok, not_3ds, bad_morph, malformed };

struct Load3dsRefusal {
    Load3dsStatus status;
    char text[320];  // the words of the line: "Not a valid 3ds file", "invalid 3ds file", or what and where
};

// The same reading from bytes in memory, without ending the process. The first refusal
// is returned (status ok and empty text on success); after one the scene is partly filled
// and must not be drawn.
Load3dsRefusal scene_read_3ds(const uint8_t* bytes, size_t size, Scene* scene);

// Gives every material 0 .. material_count - 1 its texture through the current driver's
// load_material, with the path directory + texture_file (the bare directory for materials
// without a texture).
void scene_load_textures(Scene* scene, const char* directory);
