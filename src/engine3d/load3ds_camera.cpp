// Target cameras of a .3ds file: eye, target, bank and lens.
#include <cstring>

#include "engine3d/load3ds_reader.h"
#include "engine3d/scene.h"

// Fills the next free camera slot; the slots are sized by s.camera_capacity, so one more camera
// chunk than counted is refused rather than written past the end.
bool load3ds_camera(Load3ds& s, const Chunk& chunk) {
    Scene* scene = s.scene;
    if (scene->camera_count >= s.camera_capacity)
        return load3ds_fail(s, "more cameras than the file's camera blocks");
    Camera* camera = &scene->cameras[scene->camera_count];
    ChunkCursor c = load3ds_cursor(chunk);
    // Reads eye, target, roll and lens in file order; a failed read returns before camera_count
    // grows, so the half-filled slot is never counted.
    if (!load3ds_vector(s, c, camera->position) || !load3ds_vector(s, c, camera->target) ||
        !load3ds_float(s, c, camera->roll) || !load3ds_float(s, c, camera->fov))
        return false;
    std::memcpy(camera->name, s.current_name, sizeof camera->name);
    // Only the two points get y and z swapped; roll and lens are scalars and are kept as read.
    vector_swap_yz(camera->position);
    vector_swap_yz(camera->target);
    scene->camera_count++;
    return true;
}
