// Keyframe animation: Kochanek-Bartels tangents, evaluation of the four kinds of track at
// a float frame, the per-frame update of cameras, lights and material flags, the object
// world matrices and the camera view matrix.
#pragma once
#include "engine3d/math.h"
#include "engine3d/scene.h"

// Tangents of every camera position/target, object position/scale and light
// position/colour track; once, after loading.
void scene_prepare_tracks(Scene* scene);
// Fills tangent_in/tangent_out of a vector track; tracks of fewer than three keys keep zero
// tangents.
void track_prepare(VectorKey* track);

// A frame before the first key gives the first key, after the last key the last one; a null
// track gives (0, 0, 0), the identity, 0.0 or a key with a null target.
Vector3 track_eval_vector(const VectorKey* track, float frame);  // Hermite spline with ease
Quat track_eval_rotation(const RotationKey* track, float frame);  // slerp
float track_eval_float(const FloatKey* track, float frame);       // linear
MorphKey track_eval_morph(const MorphKey* track, float frame);     // the key in force, no blend
// The ease curve of a segment: a is the ease-from of its first key, b the ease-to of its
// second; ease(t, 0, 0) = t.
float ease(float t, float a, float b);

// Cameras and lights take their tracks' values; a value without a track keeps what the file
// gave it, except a camera without a field-of-view track, which gets DEFAULT_FOV.
void scene_animate_cameras(Scene* scene, float frame);
void scene_animate_lights(Scene* scene, float frame);
// ORs MODE_TRANSPARENT into the mode of every transparent material.
void scene_update_materials(Scene* scene);
// The scene's animation length in frames: last_frame, where a negative value (only damaged
// data has one) counts as 0, a scene that stays at its first frame.
int32_t scene_last_frame(const Scene* scene);
// world_matrix = parent's world matrix * translation * scale * rotation of the frame; the
// parent must be updated first.
void object_update_matrix(SceneObject* object, float frame);
// view_matrix from position, target and roll: x right, y up, z forward.
void camera_build_view(Camera* camera);
