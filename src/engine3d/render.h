// The per-frame scene renderer: animation update, hierarchy walk, box culling, vertex
// transform, flat lighting, face collection, then face submission (render_submit.h) in
// collection order with transparent faces last.
#pragma once
#include <cstdint>

#include "engine3d/math.h"

struct Scene;
struct SceneObject;
struct Camera;
struct Image;

// Size of the current render target; render_width is also the row length with which the
// fillers and line routines address the target and the depth buffer.
extern int32_t render_width, render_height;
extern float projection_scale_x;
extern float projection_scale_y;  // negative: camera y points up, screen rows grow down
extern float last_fov;            // field of view (degrees) of the last projection_setup
extern uint32_t wire_colour;      // colour of wire edges, 0x00RRGGBB

// View planes through the camera; plane k owns outcode bit 1 << k. A camera-space point
// p is inside plane k when n_k . p >= 0.
enum : int32_t { PLANE_FRONT = 0, PLANE_LEFT, PLANE_RIGHT, PLANE_BOTTOM, PLANE_TOP, PLANE_COUNT };

// Draws one frame of scene at frame into target (null: the driver's screen-sized frame
// buffer). camera may be null: identity view, DEFAULT_FOV. A field of view outside
// (0, 180) degrees (or not a number) has no usable projection and is drawn with
// DEFAULT_FOV.
void scene_render(Scene* scene, Camera* camera, float frame, Image* target);
void scene_render_geometry(Scene* scene, Camera* camera, uint32_t* pixels, float frame);

// What lighting reads of a light: its position (taken as the direction from the origin)
// and its red component.
struct FaceLight {
    Vector3 position;
    float red;
};
// The scene's first light; a scene without lights is lit in white from the camera (from
// behind the identity view without one), so that a plain mesh file does not render black.
FaceLight face_light_of(const Scene* scene, const Camera* camera);

// One object and, recursively, its children: world matrix, box test, then transform,
// lighting and face collection.
void object_render(SceneObject* object, Scene* scene, const Matrix& view, const FaceLight& light, float frame);
// Camera-space positions and outcodes (planes in clip_mask only) of every vertex.
void object_transform(SceneObject* object, const Scene* scene, const Matrix& modelview);
// One grey level per face from the light.
void object_light(SceneObject* object, const FaceLight& light);
// Appends the faces not wholly outside one plane to the scene's visible faces.
void object_collect_faces(SceneObject* object, Scene* scene);
// Transforms the box corners by modelview; false when the whole box is outside one plane,
// otherwise sets object->clip_mask to the planes the box crosses.
bool object_box_visible(SceneObject* object, const float (*planes)[4], const Matrix& modelview);
// Projection scales for the current render target and the five view planes for fov.
void projection_setup(float fov, float (*planes)[4]);
// Prints "3D Error: %s\n" and ends the program with status 1.
[[noreturn]] void engine_error(const char* text);
