/*
 * Single-precision vector, matrix and quaternion operations on row-major 4x4 matrices that act on
 * column vectors, and on quaternions stored as (w, x, y, z). No function keeps state. Functions
 * that may write onto an input either build the result in a temporary first or write only the
 * elements they compute. The y/z swaps exchange the second and third axes of each type, and two
 * applications restore the input.
 */
#include "engine3d/math.h"

#include <cmath>
#include <utility>

Vector3 matrix_transform_point(const Matrix& m, const Vector3& p) {
    const float* e = m.m;
    // Only the top three rows are read, so the point is treated as having w = 1 and any fourth row
    // is ignored.
    return {e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3],
            e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
            e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]};
}

void matrix_identity(Matrix& out) {
    // The diagonal indices 0, 5, 10 and 15 are the only multiples of 5 below 16.
    for (int i = 0; i < 16; i++) out.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void matrix_multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    // Formed in a temporary so that out may alias a or b.
    Matrix r;
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            float sum = 0.0f;
            // Element (row, col) is row `row` of a dotted with column `col` of b, so the order of
            // the factors matters.
            for (int k = 0; k < 4; k++) sum += a.m[4 * row + k] * b.m[4 * k + col];
            r.m[4 * row + col] = sum;
        }
    out = r;
}

void matrix_translation(const Vector3& t, Matrix& out) {
    matrix_identity(out);
    out.m[3] = t.x;
    out.m[7] = t.y;
    out.m[11] = t.z;
}

void matrix_scaling(const Vector3& s, Matrix& out) {
    matrix_identity(out);
    out.m[0] = s.x;
    out.m[5] = s.y;
    out.m[10] = s.z;
}

void matrix_set_rotation(const Quat& q, Matrix& out) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    float* e = out.m;
    // This is the standard rotation block of a unit quaternion. Elements 12 to 15 are never
    // written, so out's fourth row comes from whatever out held.
    e[0] = 1 - 2 * y * y - 2 * z * z;
    e[1] = 2 * x * y - 2 * w * z;
    e[2] = 2 * x * z + 2 * w * y;
    e[3] = 0;
    e[4] = 2 * x * y + 2 * w * z;
    e[5] = 1 - 2 * x * x - 2 * z * z;
    e[6] = 2 * y * z - 2 * w * x;
    e[7] = 0;
    e[8] = 2 * x * z - 2 * w * y;
    e[9] = 2 * y * z + 2 * w * x;
    e[10] = 1 - 2 * x * x - 2 * y * y;
    e[11] = 0;
}

void matrix_rotation(const Quat& q, Matrix& out) {
    matrix_identity(out);
    matrix_set_rotation(q, out);
}

void matrix_with_translation(const Vector3& v, const Matrix& m, Matrix& out) {
    // Starting from a copy of out keeps out's fourth row, which the loop never writes, and lets
    // out alias m.
    Matrix r = out;
    for (int row = 0; row < 3; row++) {
        const float* e = &m.m[4 * row];
        r.m[4 * row + 0] = e[0];
        r.m[4 * row + 1] = e[1];
        r.m[4 * row + 2] = e[2];
        // The new translation is m applied to the point v. Example: an identity block with zero
        // translation and v = (-1, -2, -3) gives a translation of (-1, -2, -3).
        r.m[4 * row + 3] = e[0] * v.x + e[1] * v.y + e[2] * v.z + e[3];
    }
    out = r;
}

void matrix_invert_axes(const Matrix& m, Matrix& out) {
    Matrix r = out;
    for (int row = 0; row < 3; row++) {
        const float* e = &m.m[4 * row];
        // The squared length is summed in double. Each row is then divided by it, so a row of (2,
        // 0, 0) becomes (0.5, 0, 0). The translation element is copied unchanged.
        const double n = double(e[0]) * e[0] + double(e[1]) * e[1] + double(e[2]) * e[2];
        if (n == 0.0) {
            // A zero row sets out to the identity and returns before the temporary is copied, so
            // no partly divided rows reach out.
            matrix_identity(out);
            return;
        }
        r.m[4 * row + 0] = float(e[0] / n);
        r.m[4 * row + 1] = float(e[1] / n);
        r.m[4 * row + 2] = float(e[2] / n);
        r.m[4 * row + 3] = e[3];
    }
    out = r;
}

void matrix_swap_yz(Matrix& m) {
    // Columns 1 and 2 of the top three rows are swapped, then rows 1 and 2 across all four
    // columns, so applying this twice gives m back.
    for (int row = 0; row < 3; row++) std::swap(m.m[4 * row + 1], m.m[4 * row + 2]);
    for (int col = 0; col < 4; col++) std::swap(m.m[4 + col], m.m[8 + col]);
}

void vector_swap_yz(Vector3& v) { std::swap(v.y, v.z); }

void vector_normalize(Vector3& v) {
    float s = v.x * v.x + v.y * v.y + v.z * v.z;
    // Replacing a zero sum with 1 makes a zero vector divide by 1 and stay zero instead of
    // becoming NaN.
    if (s == 0.0f) s = 1.0f;
    float l = std::sqrt(s);
    if (l == 0.0f) l = 1.0f;
    v.x /= l;
    v.y /= l;
    v.z /= l;
}

void quat_identity(Quat& out) { out = {1.0f, 0.0f, 0.0f, 0.0f}; }

void quat_from_axis_angle(float angle, float x, float y, float z, Quat& out) {
    // The half angle is used because a quaternion turns by twice its own angle; an angle of pi
    // gives w = 0.
    const float h = angle * 0.5f;
    const float s = std::sin(h);
    out = {std::cos(h), x * s, y * s, z * s};
}

void quat_swap_yz(Quat& q) { std::swap(q.y, q.z); }

void quat_multiply(const Quat& p, const Quat& q, Quat& out) {
    out = {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
           p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
           p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
           p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x};
}

void quat_slerp(const Quat& q0, const Quat& q1, float t, Quat& out) {
    float c = q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z;
    // A negative dot product means q0 and q1 lie more than 90 degrees apart in 4D. Negating q0's
    // weight switches to the equivalent -q0 and so to the shorter arc.
    const bool flip = c < 0.0f;  // take the short arc
    if (flip) c = -c;
    float k0, k1;
    // When 1 - c is below 1e-6, omega is close to zero, so sin(omega) is nearly zero and the
    // ratios would lose precision.
    if (1.0f - c >= 1e-6f) {
        const float omega = std::acos(c);
        const float s = std::sin(omega);
        k0 = std::sin((1.0f - t) * omega) / s;
        k1 = std::sin(t * omega) / s;
    } else {
        // Nearly equal: linear blend avoids dividing by sin(omega) ~ 0.
        k0 = 1.0f - t;
        k1 = t;
    }
    // With flip set and t = 0, the result is -q0 rather than q0.
    if (flip) k0 = -k0;
    out = {k0 * q0.w + k1 * q1.w, k0 * q0.x + k1 * q1.x, k0 * q0.y + k1 * q1.y,
           k0 * q0.z + k1 * q1.z};
}
