// Vector, matrix and quaternion operations: the rotation convention, aliasing, the zero
// guards and the slerp branches.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/math.h"

namespace {

constexpr float PI = 3.14159265358979f;

// Every entry is a distinct multiple of 0.25, exact in float, so EXPECT_EQ can compare results bit
// for bit; the last four entries are not 0, 0, 0, 1, so no row is affine-only. For example, i = 2
// gives 6 - 2.5 + 0.5 = 4.
Matrix sample_matrix() {
    Matrix m;
    for (int i = 0; i < 16; i++) m.m[i] = float(i * 3 % 7) - 2.5f + 0.25f * i;
    return m;
}

// A tolerance of 0 turns this into an exact comparison, as the swap check below uses.
void expect_quat_near(const Quat& a, const Quat& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.w, b.w, eps);
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, RotationFromQuaternionTurnsXTowardsY) {
    Quat q;
    quat_from_axis_angle(PI / 2, 0, 0, 1, q);
    Matrix m;
    matrix_rotation(q, m);
    const Vector3 p = matrix_transform_point(m, {1, 0, 0});
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
    // The rotation must leave the homogeneous corner exactly 1, not merely close.
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(Math, MultiplyIntoAnOperandEqualsSeparateOutput) {
    const Matrix a = sample_matrix();
    Matrix b;
    Quat q;
    quat_from_axis_angle(0.7f, 0.3f, 0.5f, 0.8f, q);
    matrix_rotation(q, b);
    // Setting this entry means b is no longer a pure rotation, so the product depends on every
    // entry of b.
    b.m[3] = 4;
    Matrix separate, into_a = a, into_b = b;
    matrix_multiply(a, b, separate);
    // The output aliases an operand; exact equality means aliasing may not change even the
    // rounding of the result.
    matrix_multiply(into_a, b, into_a);
    matrix_multiply(a, into_b, into_b);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(into_a.m[i], separate.m[i]);
        EXPECT_EQ(into_b.m[i], separate.m[i]);
    }
    // Translation after scaling: a point is scaled, then moved.
    Matrix t, s, ts;
    matrix_translation({1, 2, 3}, t);
    matrix_scaling({2, 3, 4}, s);
    matrix_multiply(t, s, ts);
    // Scaling (1, 1, 1) by (2, 3, 4) gives (2, 3, 4); adding (1, 2, 3) gives (3, 5, 7), so t * s
    // applies s first.
    const Vector3 p = matrix_transform_point(ts, {1, 1, 1});
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(p.z, 7);
}

TEST(Math, SwapYzTwiceRestoresAndExchangesAxes) {
    const Matrix m = sample_matrix();
    Matrix twice = m;
    matrix_swap_yz(twice);
    matrix_swap_yz(twice);
    // Swapping twice must return every entry unchanged, including the bottom row.
    for (int i = 0; i < 16; i++) EXPECT_EQ(twice.m[i], m.m[i]);

    // A swapped matrix acts on swapped points: swap(M p) == swap(M) swap(p).
    Matrix s = m;
    matrix_swap_yz(s);
    Vector3 p{1.5f, -2, 0.5f};
    Vector3 mp = matrix_transform_point(m, p);
    vector_swap_yz(mp);
    vector_swap_yz(p);
    const Vector3 sp = matrix_transform_point(s, p);
    // FLOAT_EQ rather than EQ because the two paths round in a different order.
    EXPECT_FLOAT_EQ(sp.x, mp.x);
    EXPECT_FLOAT_EQ(sp.y, mp.y);
    EXPECT_FLOAT_EQ(sp.z, mp.z);
}

TEST(Math, InvertAxesGivesLocalCoordinatesAndIdentityForAZeroRow) {
    Matrix m;
    matrix_identity(m);
    // Axes X = (0, 2, 0), Y = (-1, 0, 0), Z = (0, 0, 3).
    m.m[0] = 0, m.m[1] = 2, m.m[2] = 0;
    m.m[4] = -1, m.m[5] = 0, m.m[6] = 0;
    m.m[8] = 0, m.m[9] = 0, m.m[10] = 3;
    matrix_invert_axes(m, m);  // in place
    const Vector3 p = matrix_transform_point(m, {-3, 4, 6});
    // The other components follow the same way: p.Y = 3 over |Y|^2 = 1 gives 3, and p.Z = 18 over
    // |Z|^2 = 9 gives 2.
    EXPECT_FLOAT_EQ(p.x, 2);  // p.X / |X|^2 = 8 / 4
    EXPECT_FLOAT_EQ(p.y, 3);
    EXPECT_FLOAT_EQ(p.z, 2);

    // out starts as non-identity data, so the check below shows that every entry is overwritten.
    Matrix z = sample_matrix(), out = sample_matrix();
    // Zeroing the second axis, entries 4 to 6, makes it degenerate and selects the identity
    // result.
    z.m[4] = z.m[5] = z.m[6] = 0;
    matrix_invert_axes(z, out);
    Matrix identity;
    matrix_identity(identity);
    for (int i = 0; i < 16; i++) EXPECT_EQ(out.m[i], identity.m[i]);
}

TEST(Math, WithTranslationMakesAViewMatrix) {
    Quat q;
    quat_from_axis_angle(PI / 2, 0, 1, 0, q);
    Matrix r, view;
    matrix_rotation(q, r);
    const Vector3 eye{5, 6, 7};
    // Mapping the eye to the origin under any rotation shows that the translation is applied
    // before r.
    matrix_with_translation({-eye.x, -eye.y, -eye.z}, r, view);
    const Vector3 at_eye = matrix_transform_point(view, eye);
    EXPECT_NEAR(at_eye.x, 0, 1e-5);
    EXPECT_NEAR(at_eye.y, 0, 1e-5);
    EXPECT_NEAR(at_eye.z, 0, 1e-5);
}

TEST(Math, NormalizeKeepsZeroAndScalesToUnitLength) {
    Vector3 zero{0, 0, 0};
    vector_normalize(zero);
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
    Vector3 v{3, 0, -4};
    // Length 5, so (3, 0, -4) becomes (0.6, 0, -0.8).
    vector_normalize(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, -0.8f);
}

TEST(Math, QuaternionProductComposesRotations) {
    Quat a, b, ab;
    quat_from_axis_angle(PI / 2, 0, 0, 1, a);
    quat_from_axis_angle(PI / 2, 1, 0, 0, b);
    quat_multiply(a, b, ab);  // b first, then a
    Matrix m;
    matrix_rotation(ab, m);
    const Vector3 p = matrix_transform_point(m, {0, 1, 0});  // b: y -> z; a keeps z
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 0, 1e-6);
    EXPECT_NEAR(p.z, 1, 1e-6);
    Quat s{1, 2, 3, 4};
    // The components are w, x, y, z, so only the last two are exchanged.
    quat_swap_yz(s);
    expect_quat_near(s, {1, 2, 4, 3}, 0);
}

TEST(Math, SlerpEndsHalfwayAndShortArc) {
    Quat q0, q1, out;
    quat_from_axis_angle(0.4f, 0, 1, 0, q0);
    quat_from_axis_angle(1.2f, 0, 1, 0, q1);
    quat_slerp(q0, q1, 0, out);
    expect_quat_near(out, q0);
    quat_slerp(q0, q1, 1, out);
    expect_quat_near(out, q1);
    quat_slerp(q0, q1, 0.5f, out);
    Quat mid;
    quat_from_axis_angle(0.8f, 0, 1, 0, mid);
    // Angles 0.4 and 1.2 about the same axis meet halfway at 0.8.
    expect_quat_near(out, mid);

    // Equal quaternions take the linear branch and give q0 exactly.
    quat_slerp(q0, q0, 0.3f, out);
    EXPECT_FLOAT_EQ(out.w, q0.w);
    EXPECT_FLOAT_EQ(out.y, q0.y);

    // q1 = -q0: the same rotation for every t (the result is +-q0).
    const Quat neg{-q0.w, -q0.x, -q0.y, -q0.z};
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        quat_slerp(q0, neg, t, out);
        // q and -q are the same rotation, so the result's sign is aligned with q0 before
        // comparing.
        const float sign = out.w * q0.w < 0 ? -1.0f : 1.0f;
        expect_quat_near({sign * out.w, sign * out.x, sign * out.y, sign * out.z}, q0);
    }

    // Opposite hemispheres: the short arc, negated.
    const Quat far{-q1.w, -q1.x, -q1.y, -q1.z};
    quat_slerp(q0, far, 0.5f, out);
    // Interpolating the angles 0.4 and 1.2 along the short arc gives the rotation mid, but the
    // result carries far's sign.
    expect_quat_near(out, {-mid.w, -mid.x, -mid.y, -mid.z});
}

}  // namespace
