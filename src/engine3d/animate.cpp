/*
 * Evaluates keyframed tracks at a fractional frame and applies the results to cameras, lights and
 * object matrices. A track is a linked list of keys; track_find walks it to the key pair around
 * the frame and the position t between them. Vector tracks blend that pair with a cubic Hermite
 * curve whose tangents track_prepare computes once. Rotation tracks slerp, float tracks
 * interpolate linearly and morph tracks take the key in force. object_update_matrix reads its
 * parent's world_matrix, so parents must be updated first; camera_build_view turns position,
 * target and roll into the view matrix.
 */
#include "engine3d/animate.h"

#include <cmath>
#include <cstdint>

#include "engine3d/raster.h"

namespace {
// The segment of a track that holds frame f: its first key and the position t in it.
template <typename Key>
struct Segment {
    const Key* k0;
    const Key* k1;  // null: f lies on or after the last key (or the track has one key)
    float t;
};

template <typename Key>
Segment<Key> track_find(const Key* track, float f) {
    const Key* key = track;
    while (float(key->frame) < f && key->next) key = key->next;
    if (float(key->frame) > f) {
        // A frame before the first key holds the first key's value; it never extrapolates.
        if (!key->prev) return {key, nullptr, 0.0f};
        key = key->prev;
    }
    if (!key->next) return {key, nullptr, 0.0f};
    // Frame differences are formed as integers; 64 bits keep extreme frames from overflowing.
    const int64_t span = int64_t(key->next->frame) - key->frame;
    // Two keys on the same frame give t = 0, the value of the first.
    const float t = span != 0 ? (f - float(key->frame)) / float(span) : 0.0f;
    return {key, key->next, t};
}

// Ratio of two frame differences; evenly spaced keys give 0.5, and so does a zero span.
float frame_ratio(int32_t a_from, int32_t a_to, int32_t b_from, int32_t b_to) {
    const int64_t den = int64_t(b_to) - b_from;
    // Also keeps the end tangents finite when two keys share a frame.
    if (den == 0) return 0.5f;
    return float(int64_t(a_to) - a_from) / float(den);
}

// End-key tangent: (1 - T) (0.5 e2 + (0.25 - s) e2 + 0.5 (3 (e1 - 0.5 e2))).
Vector3 end_tangent(float tension, float s, const Vector3& e1, const Vector3& e2) {
    const Vector3 a = vector_scale(e2, 0.5f);
    const Vector3 b = vector_scale(e2, 0.25f - s);
    const Vector3 c = vector_scale(vector_sub(e1, vector_scale(e2, 0.5f)), 3.0f * 0.5f);
    return vector_scale(vector_add(vector_add(a, b), c), 1.0f - tension);
}
}  // namespace

void track_prepare(VectorKey* track) {
    // Tracks of fewer than three keys are left with whatever tangents they already hold.
    if (!track || !track->next || !track->next->next) return;
    VectorKey* last = track;
    // Runs over the interior keys only; when it ends, `last` is the final key, because a track of
    // three or more keys enters the loop at least once.
    for (VectorKey* k = track->next; k->next; k = k->next) {
        const VectorKey* p = k->prev;
        const VectorKey* n = k->next;
        const float T = k->tension, C = k->continuity, B = k->bias;
        // g0 and g1 weight the incoming tangent, h0 and h1 the outgoing one; with tension,
        // continuity and bias all 0, each is 0.5.
        const float g0 = 0.5f * (1 - T) * (1 - C) * (1 + B), g1 = 0.5f * (1 - T) * (1 + C) * (1 - B);
        const float h0 = 0.5f * (1 - T) * (1 + C) * (1 + B), h1 = 0.5f * (1 - T) * (1 - C) * (1 - B);
        // No factor 2: evenly spaced keys with zero TCB give (N - P) / 4.
        const float r_in = frame_ratio(p->frame, k->frame, p->frame, n->frame);
        // The ratios make the longer side steeper. With P at 0, K at 10 and N at 40, r_in = 10 /
        // 40 = 0.25 and r_out = 30 / 40 = 0.75.
        const float r_out = frame_ratio(k->frame, n->frame, p->frame, n->frame);
        const Vector3 back = vector_sub(k->value, p->value);
        const Vector3 ahead = vector_sub(n->value, k->value);
        k->tangent_in =
            vector_scale(vector_add(vector_scale(back, g0), vector_scale(ahead, g1)), r_in);
        k->tangent_out =
            vector_scale(vector_add(vector_scale(back, h0), vector_scale(ahead, h1)), r_out);
        last = k->next;
    }
    {
        const VectorKey* k1 = track->next;
        const VectorKey* k2 = k1->next;
        // s is half the first gap's share of the first two gaps, so evenly spaced keys give 0.25
        // and the (0.25 - s) term vanishes.
        const float s = 0.5f * frame_ratio(track->frame, k1->frame, track->frame, k2->frame);
        track->tangent_out = end_tangent(track->tension, s, vector_sub(k1->value, track->value),
                                         vector_sub(k2->value, track->value));
    }
    {
        const VectorKey* b = last->prev;
        const VectorKey* a = b->prev;
        // The same share, measured at the far end, from the last two gaps.
        const float s = 0.5f * frame_ratio(b->frame, last->frame, a->frame, last->frame);
        last->tangent_in = end_tangent(last->tension, s, vector_sub(last->value, b->value),
                                       vector_sub(last->value, a->value));
    }
}

// Must run before any track_eval_vector, which reads the tangents; rotation, roll and
// field-of-view tracks use no tangents and are not prepared.
void scene_prepare_tracks(Scene* scene) {
    for (int32_t i = 0; i < scene->camera_count; i++) {
        track_prepare(scene->cameras[i].position_track);
        track_prepare(scene->cameras[i].target_track);
    }
    for (int32_t i = 0; i < scene->object_count; i++) {
        track_prepare(scene->objects[i].position_track);
        track_prepare(scene->objects[i].scale_track);
    }
    for (int32_t i = 0; i < scene->light_count; i++) {
        track_prepare(scene->lights[i].position_track);
        track_prepare(scene->lights[i].colour_track);
    }
}

// With a = b = 0.2, k = 1 / 1.6 = 0.625, so t = 0.1 maps to 0.03125 and t = 0.5 to 0.5. The ramps
// meet the straight middle at k * a, where both give the same value. Sums above 1 are scaled down
// to 1 first.
float ease(float t, float a, float b) {
    const float s = a + b;
    if (s == 0.0f) return t;
    if (s > 1.0f) {
        a = a / s;
        b = b / s;
    }
    const float k = 1.0f / (2.0f - a - b);
    if (t < a) return (k / a) * (t * t);
    if (t < 1.0f - b) return k * (2.0f * t - a);
    return 1.0f - (k / b) * ((1.0f - t) * (1.0f - t));
}

// The Hermite basis gives p0 at u = 0 and p1 at u = 1; the tangents only shape the curve between
// them.
Vector3 track_eval_vector(const VectorKey* track, float frame) {
    if (!track) return {0, 0, 0};
    const Segment<VectorKey> seg = track_find(track, frame);
    if (!seg.k1) return seg.k0->value;
    const float u = ease(seg.t, seg.k0->ease_from, seg.k1->ease_to);
    const float u2 = u * u, u3 = u2 * u;
    const float h1 = 2 * u3 - 3 * u2 + 1;
    const float h2 = 3 * u2 - 2 * u3;
    const float h3 = u3 - 2 * u2 + u;
    const float h4 = u3 - u2;
    const Vector3& p0 = seg.k0->value;
    const Vector3& p1 = seg.k1->value;
    const Vector3& t0 = seg.k0->tangent_out;
    const Vector3& t1 = seg.k1->tangent_in;
    return {h1 * p0.x + h2 * p1.x + h3 * t0.x + h4 * t1.x,
            h1 * p0.y + h2 * p1.y + h3 * t0.y + h4 * t1.y,
            h1 * p0.z + h2 * p1.z + h3 * t0.z + h4 * t1.z};
}

Quat track_eval_rotation(const RotationKey* track, float frame) {
    Quat q;
    if (!track) {
        quat_identity(q);
        return q;
    }
    const Segment<RotationKey> seg = track_find(track, frame);
    if (!seg.k1) return seg.k0->rotation;
    // Rotation uses the raw t; the ease values of the keys are not applied here.
    quat_slerp(seg.k0->rotation, seg.k1->rotation, seg.t, q);
    return q;
}

float track_eval_float(const FloatKey* track, float frame) {
    if (!track) return 0.0f;
    const Segment<FloatKey> seg = track_find(track, frame);
    if (!seg.k1) return seg.k0->value;
    return (1.0f - seg.t) * seg.k0->value + seg.t * seg.k1->value;
}

MorphKey track_eval_morph(const MorphKey* track, float frame) {
    if (!track) return MorphKey{};
    // k0 is the last key at or before the frame, or the first key when the frame comes before it.
    return *track_find(track, frame).k0;
}

void scene_animate_cameras(Scene* scene, float frame) {
    for (int32_t i = 0; i < scene->camera_count; i++) {
        Camera* c = &scene->cameras[i];
        if (c->position_track) c->position = track_eval_vector(c->position_track, frame);
        if (c->target_track) c->target = track_eval_vector(c->target_track, frame);
        if (c->roll_track) c->roll = track_eval_float(c->roll_track, frame);
        // The block's lens is in millimetres, not an angle: without a track use the default.
        c->fov = c->fov_track ? track_eval_float(c->fov_track, frame) : DEFAULT_FOV;
    }
}

void scene_animate_lights(Scene* scene, float frame) {
    for (int32_t i = 0; i < scene->light_count; i++) {
        Light* l = &scene->lights[i];
        if (l->position_track) l->position = track_eval_vector(l->position_track, frame);
        if (l->colour_track) l->colour = track_eval_vector(l->colour_track, frame);
    }
}

void scene_update_materials(Scene* scene) {
    for (int32_t i = 0; i < scene->material_count; i++)
        if (scene->materials[i].transparency) scene->materials[i].mode |= MODE_TRANSPARENT;
}

void object_update_matrix(SceneObject* object, float frame) {
    Vector3 p{0, 0, 0}, s{1, 1, 1};
    Quat q;
    quat_identity(q);
    if (object->position_track) p = track_eval_vector(object->position_track, frame);
    if (object->scale_track) s = track_eval_vector(object->scale_track, frame);
    if (object->rotation_track) q = track_eval_rotation(object->rotation_track, frame);
    // A vertex is rotated, then scaled, then moved.
    Matrix m, scaling, rotation;
    matrix_translation(p, m);
    matrix_scaling(s, scaling);
    matrix_rotation(q, rotation);
    matrix_multiply(m, scaling, m);
    matrix_multiply(m, rotation, m);
    // The parent's world_matrix must already hold this frame's value, or the child is placed by
    // the parent's previous one.
    if (object->parent) matrix_multiply(object->parent->world_matrix, m, m);
    object->world_matrix = m;
}

int32_t scene_last_frame(const Scene* scene) { return scene->last_frame < 0 ? 0 : scene->last_frame; }

void camera_build_view(Camera* camera) {
    constexpr double PI = 3.141592653589793;
    const Vector3 d = vector_sub(camera->target, camera->position);
    float l2 = vector_dot(d, d);
    // A target equal to the position gives d = 0; forcing the length to 1 avoids a division by
    // zero, and atan2(0, 0) gives a yaw of 0.
    if (l2 == 0.0f) l2 = 1.0f;
    float l = std::sqrt(l2);
    if (l == 0.0f) l = 1.0f;
    const float yaw = std::atan2(d.x, d.z);
    // Rounding can take |d.y| / L a hair past 1, where asin has no value.
    float sine_pitch = d.y / l;
    sine_pitch = sine_pitch > 1.0f ? 1.0f : (sine_pitch < -1.0f ? -1.0f : sine_pitch);
    const float pitch = std::asin(sine_pitch);
    // The roll track is in degrees; it is negated and turned into radians.
    const float roll = float(-camera->roll * PI / 180.0);
    const float y = -yaw;
    const float sY = std::sin(y), cY = std::cos(y);
    const float sP = std::sin(pitch), cP = std::cos(pitch);
    const float sR = std::sin(roll), cR = std::cos(roll);
    Matrix rows;
    matrix_identity(rows);
    float* e = rows.m;
    e[0] = sY * sP * sR + cY * cR;
    e[1] = cP * sR;
    e[2] = sY * cR - cY * sP * sR;
    e[4] = sY * sP * cR - cY * sR;
    e[5] = cP * cR;
    e[6] = -cY * sP * cR - sY * sR;
    e[8] = -sY * cP;
    e[9] = sP;
    e[10] = cY * cP;
    const Vector3 eye{-camera->position.x, -camera->position.y, -camera->position.z};
    // The eye is negated so that the camera position moves to the origin.
    matrix_with_translation(eye, rows, camera->view_matrix);
}
