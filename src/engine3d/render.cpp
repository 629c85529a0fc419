/*
 * Draws one frame of a scene. scene_render sets the render size and centre from the target or the
 * screen, animates cameras and lights, updates materials, then hands over to
 * scene_render_geometry. That walks the object hierarchy, culls each object by its box against the
 * five view planes, transforms its vertices to camera space with outcodes, gives each face one
 * grey level and collects the faces. Projection scales and planes are recomputed only when the
 * field of view, scene, target size or screen size changed. Opaque faces are submitted before
 * transparent ones into one draw list, which is then filled.
 */
#include "engine3d/render.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "engine3d/animate.h"
#include "engine3d/render_submit.h"
#include "engine3d/scene.h"
#include "resources/image.h"
#include "resources/memory.h"
#include "engine3d/raster_driver.h"

int32_t render_width, render_height;
float projection_scale_x, projection_scale_y;
float last_fov;
uint32_t wire_colour;

namespace {

// What the planes and projection scales were last computed for. The field of view alone
// is not enough: another scene, or another target size, needs its own planes.
const Scene* planes_scene;
// Zero at start, and last_fov starts at 0, a value the clamped field of view never takes, so the
// first frame always computes the planes.
int32_t planes_width, planes_height, planes_screen_width, planes_screen_height;

DrawList frame_list;  // the triangles and lines of the frame being drawn

// Sets bit k for each plane k in mask that the point lies on the negative side of. The planes pass
// through the camera, so their fourth entry is not read.
uint32_t outcode_of(const Vector3& p, const float (*planes)[4], uint32_t mask) {
    uint32_t code = 0;
    for (int32_t k = 0; k < PLANE_COUNT; ++k)
        if ((mask & (1u << k)) && planes[k][0] * p.x + planes[k][1] * p.y + planes[k][2] * p.z < 0)
            code |= 1u << k;
    return code;
}

// Divides v by its length; zero lengths count as 1.
Vector3 normalized(Vector3 v) {
    // A zero vector is divided by 1 and stays zero rather than becoming NaN.
    float q = vector_dot(v, v);
    if (q == 0.0f) q = 1.0f;
    float l = std::sqrt(q);
    if (l == 0.0f) l = 1.0f;
    return {v.x / l, v.y / l, v.z / l};
}

}  // namespace

void engine_error(const char* text) {
    std::string line = std::string("3D Error: ") + text + "\n";
    resources_fatal(line.c_str());
}

// Reads render_width and render_height, so they must be set first. focal is 1 / (2 tan(fov / 2)):
// at 90 degrees a = pi/4 and focal = 0.5, so a 640-wide target gets projection_scale_x 320. The
// screen's proportions keep pixels square: on a 640 x 480 screen, a 640 x 480 target gets (640 /
// 480) * 480 * 0.5 = 320 vertically too.
void projection_setup(float fov, float (*planes)[4]) {
    const double w = render_width, h = render_height;
    // Square pixels need the screen's proportions; without a screen (a tool rendering
    // into its own target) the target's own are used.
    double W = screen_width, H = screen_height;
    if (W <= 0 || H <= 0) W = w, H = h;
    const double a = double(fov) / 360.0 * 2.0 * std::numbers::pi * 0.5;
    const double focal = std::cos(a) / (2.0 * std::sin(a));
    projection_scale_x = float(w * focal);
    const double s = w > h ? (W / H) * h * focal : (H / W) * h * focal;
    // Half-angles of the target's width and height as seen through the scales; subtracting 1e-6
    // narrows the side planes very slightly.
    const double b = std::atan2(double(render_width / 2), double(projection_scale_x)) + -1e-6;
    const double c = std::atan2(double(render_height / 2), s) + -1e-6;
    const float cb = float(std::cos(b)), sb = float(std::sin(b));
    const float cc = float(std::cos(c)), sc = float(std::sin(c));
    // With inside meaning n . p >= 0, left keeps x >= -z tan b, right keeps x <= z tan b, and
    // bottom and top do the same for y.
    const float values[PLANE_COUNT][4] = {
        {0, 0, 1, 0}, {cb, 0, sb, 0}, {-cb, 0, sb, 0}, {0, cc, sc, 0}, {0, -cc, sc, 0},
    };
    for (int32_t k = 0; k < PLANE_COUNT; ++k)
        for (int32_t i = 0; i < 4; ++i) planes[k][i] = values[k][i];
    projection_scale_y = float(-s);
}

bool object_box_visible(SceneObject* object, const float (*planes)[4], const Matrix& modelview) {
    // all keeps only the bits set for every corner; any gathers bits set by any corner. If all
    // eight corners lie left of the left plane, all is 0b00010 and the object is culled. If only
    // some do, clip_mask becomes 0b00010.
    uint32_t all = 0x1F, any = 0;
    for (const Vector3& corner : object->box_corners) {
        const uint32_t code = outcode_of(matrix_transform_point(modelview, corner), planes, 0x1F);
        all &= code;
        any |= code;
    }
    if (all) return false;
    object->clip_mask = int32_t(any);
    return true;
}

FaceLight face_light_of(const Scene* scene, const Camera* camera) {
    if (scene->light_count > 0 && scene->lights) return {scene->lights[0].position, scene->lights[0].colour.x};
    return {camera ? camera->position : Vector3{0, 0, -1}, 1.0f};
}

void object_transform(SceneObject* object, const Scene* scene, const Matrix& modelview) {
    // Only the planes the box crosses are tested; a vertex cannot cross a plane its whole box lies
    // inside.
    const uint32_t mask = uint32_t(object->clip_mask);
    for (int32_t i = 0; i < object->vertex_count; ++i) {
        const Vector3 p = matrix_transform_point(modelview, object->vertices[i]);
        FillVertex& f = object->fill_vertices[i];
        f.x = p.x;
        f.y = p.y;
        f.z = p.z;
        f.outcode = outcode_of(p, scene->view_planes, mask);
    }
}

void object_light(SceneObject* object, const FaceLight& light) {
    // Only the light's direction from the origin counts, not the face's position.
    const Vector3 l = normalized(light.position);
    // ll is 1 unless the light sits at the origin, where l is zero and ll is forced to 1.
    float ll = vector_dot(l, l);
    if (ll == 0.0f) ll = 1.0f;
    const float* m = object->world_matrix.m;
    for (int32_t j = 0; j < object->face_count; ++j) {
        const Vector3& fn = object->face_normals[j];
        // Rotated by the upper 3 x 3 of the world matrix, without translation, and renormalised so
        // that scaling leaves brightness alone.
        const Vector3 n = normalized({m[0] * fn.x + m[1] * fn.y + m[2] * fn.z, m[4] * fn.x + m[5] * fn.y + m[6] * fn.z,
                                      m[8] * fn.x + m[9] * fn.y + m[10] * fn.z});
        // A face turned straight at the light gets 1 * 127 + 128 = 255, an edge-on face 128, and a
        // face turned away 1.
        float intensity = (vector_dot(n, l) * 127 + 128) / ll;
        if (intensity < 0) intensity = 0;
        const float level = intensity * light.red;
        // Truncated toward zero, not clamped; out-of-range levels wrap like ints.
        const uint32_t v =
            std::isfinite(level) && std::fabs(level) < 2147483648.0f ? uint32_t(int32_t(level)) : 0u;
        // Grey 255 packs to 0xFFFFFF = 16777215, below 2^24, so the float holds the word exactly.
        object->faces[j].colour = float(v | v << 8 | v << 16);
    }
}

void object_collect_faces(SceneObject* object, Scene* scene) {
    for (int32_t j = 0; j < object->face_count; ++j) {
        Face* face = &object->faces[j];
        // Dropped only when all three vertices lie outside the same plane; straddling faces are
        // kept and clipped when submitted.
        if (face->vertex[0]->outcode & face->vertex[1]->outcode & face->vertex[2]->outcode) continue;
        // Faces beyond total_faces entries are dropped silently.
        if (scene->visible_count < scene->total_faces) scene->visible_faces[scene->visible_count++] = face;
    }
}

void object_render(SceneObject* object, Scene* scene, const Matrix& view, const FaceLight& light, float frame) {
    // Returns before the children too.
    if (object->is_morph_target) return;
    object_update_matrix(object, frame);
    MorphKey morph{};
    // Without a morph track, morph stays zeroed with a null target.
    if (object->morph_track) morph = track_eval_morph(object->morph_track, frame);

    // A dummy's world matrix is still updated, but it draws nothing.
    if (!object->is_dummy) {
        Matrix modelview;
        matrix_multiply(view, object->world_matrix, modelview);
        if (object_box_visible(object, scene->view_planes, modelview)) {
            // A morph key naming a target freezes the vertices at their last transform.
            if (!morph.target) object_transform(object, scene, modelview);
            object_light(object, light);
            object_collect_faces(object, scene);
        }
    }

    // Every child is visited, whatever happened to its parent above.
    if (object->children)
        for (int32_t i = 0; i < object->child_count; ++i)
            object_render(object->children[i], scene, view, light, frame);
}

void scene_render_geometry(Scene* scene, Camera* camera, uint32_t* pixels, float frame) {
    scene->deferred_count = 0;
    scene->visible_count = 0;
    if (!pixels) pixels = current_driver->frame_buffer;

    float fov = DEFAULT_FOV;
    Matrix view;
    matrix_identity(view);
    if (camera) {
        camera_build_view(camera);
        fov = camera->fov;
        view = camera->view_matrix;
    }
    // A field of view outside (0, 180) degrees gives no usable projection.
    if (!(fov > 0.0f && fov < 180.0f)) fov = DEFAULT_FOV;
    if (fov != last_fov || planes_scene != scene || planes_width != render_width ||
        planes_height != render_height || planes_screen_width != screen_width ||
        planes_screen_height != screen_height) {
        last_fov = fov;
        projection_setup(fov, scene->view_planes);
        planes_scene = scene;
        planes_width = render_width;
        planes_height = render_height;
        planes_screen_width = screen_width;
        planes_screen_height = screen_height;
    }

    const FaceLight light = face_light_of(scene, camera);
    if (scene->roots)
        for (int32_t i = 0; i < scene->root_count; ++i) object_render(scene->roots[i], scene, view, light, frame);

    // Faces are clipped and projected once, opaque ones first; then each strip of rows is
    // filled from the one list.
    draw_list_begin(&frame_list, pixels, current_driver->depth_buffer);
    for (int32_t i = 0; i < scene->visible_count; ++i) {
        Face* face = scene->visible_faces[i];
        // Transparent faces wait so that they are drawn over every opaque one.
        if (face->material->transparency)
            scene->deferred_faces[scene->deferred_count++] = face;
        else
            face_submit(face, scene, &frame_list);
    }
    for (int32_t i = 0; i < scene->deferred_count; ++i) face_submit(scene->deferred_faces[i], scene, &frame_list);
    // render_width is the row length of both the target and the depth buffer.
    draw_list_fill(&frame_list, render_height, uint32_t(render_width));
}

void scene_render(Scene* scene, Camera* camera, float frame, Image* target) {
    uint32_t* pixels;
    if (target) {
        // These globals feed projection_setup and the plane cache, so they are set before the
        // geometry pass.
        render_width = int32_t(target->width);
        render_height = int32_t(target->height);
        pixels = target->pixels;
    } else {
        render_width = screen_width;
        render_height = screen_height;
        pixels = current_driver->frame_buffer;
    }
    // Integer halves: a 641-wide target centres at 320.
    render_center_x = render_width / 2;
    render_center_y = render_height / 2;
    if (!scene->objects) engine_error("not a valid scene\n");
    // Animated before geometry because the view matrix, the field of view and the face light are
    // read from them.
    scene_animate_cameras(scene, frame);
    scene_animate_lights(scene, frame);
    scene_update_materials(scene);
    scene_render_geometry(scene, camera, pixels, frame);
}
