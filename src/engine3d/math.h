// Value types of the 3D engine and the small set of operations on them shared by the
// loader, the animation code and the renderer. Everything is single precision; nothing
// here allocates or keeps state.
#pragma once

struct Vector3 {
    float x, y, z;  // also r, g, b for colours and the three factors of a scale
};

// Unit quaternions are rotations; q and -q are the same rotation.
struct Quat {
    float w, x, y, z;
};

// Row-major (element (r, c) at 4r + c), acting on column vectors; translation in the
// fourth column (indices 3, 7, 11). Matrices built from matrix_identity keep the fourth
// row 0, 0, 0, 1 and the point transform never reads it.
struct Matrix {
    float m[16];
};

Vector3 matrix_transform_point(const Matrix& m, const Vector3& p);
void matrix_identity(Matrix& out);
// out = a * b; out may be a or b.
void matrix_multiply(const Matrix& a, const Matrix& b, Matrix& out);
void matrix_translation(const Vector3& t, Matrix& out);
void matrix_scaling(const Vector3& s, Matrix& out);
// Writes the 3x3 rotation block of q (not normalised) and zeroes the translation; the
// fourth row is left as it is.
void matrix_set_rotation(const Quat& q, Matrix& out);
void matrix_rotation(const Quat& q, Matrix& out);
// out = m's 3x3 block with translation m * v; with a rotation m and v = -eye this is a
// view matrix. The fourth row of out is not written.
void matrix_with_translation(const Vector3& v, const Matrix& m, Matrix& out);
// Inverse of a frame whose rows are mutually orthogonal (possibly scaled) axes; a zero
// row gives the identity. out may be m.
void matrix_invert_axes(const Matrix& m, Matrix& out);
// Converts between the file's z-up space and the engine's y-up space (its own inverse).
void matrix_swap_yz(Matrix& m);
void vector_swap_yz(Vector3& v);
// Divides v by its length; a zero vector stays zero.
void vector_normalize(Vector3& v);

void quat_identity(Quat& out);
// The axis is not normalised.
void quat_from_axis_angle(float angle, float x, float y, float z, Quat& out);
void quat_swap_yz(Quat& q);
// Hamilton product p * q; out may be p or q.
void quat_multiply(const Quat& p, const Quat& q, Quat& out);
// Shortest-arc spherical interpolation; the result is not renormalised and may be the
// negation of the textbook result (the same rotation).
void quat_slerp(const Quat& q0, const Quat& q1, float t, Quat& out);

// Component-wise helpers used by the loader, the splines and the renderer.
inline Vector3 vector_add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 vector_sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 vector_scale(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float vector_dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 vector_cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
