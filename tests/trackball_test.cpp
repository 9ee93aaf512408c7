// The trackball math on its own: values worked out by hand, and properties
// that a wrong sign, order or constant would break.
#include "trackball.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float PI = 3.14159265358979f;

void multiply(const Matrix4 a, const Matrix4 b, Matrix4 out)  // out = a * b, column-major
{
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += a[4 * k + r] * b[4 * c + k];
            }
            out[4 * c + r] = sum;
        }
    }
}

// m applied to the point p (w = 1), column-major.
void transform(const Matrix4 m, const Vector3 p, Vector3 out)
{
    for (int r = 0; r < 3; r++) {
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    }
}

// Brings the program-wide composition counter to zero: composes a
// quaternion of length 2 until one comes back renormalised.
void synchronise_compose_counter()
{
    const Quaternion doubled = {0.0f, 0.0f, 0.0f, 2.0f};
    const Quaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i <= COMPOSE_LIMIT; i++) {
        Quaternion out;
        compose_rotations(doubled, identity, out);
        if (out[3] == 0.5f) {
            return;
        }
    }
    FAIL() << "no renormalisation within " << COMPOSE_LIMIT + 1 << " compositions";
}

TEST(VectorHelpers, CrossProductIsRightForEveryAliasing)
{
    const Vector3 x = {1.0f, 0.0f, 0.0f};
    const Vector3 y = {0.0f, 1.0f, 0.0f};
    Vector3 out;
    vector_cross(x, y, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 1.0f);

    // Written into its own first input, then into its second.
    Vector3 a = {1.0f, 2.0f, 3.0f};
    const Vector3 b = {4.0f, 5.0f, 6.0f};
    vector_cross(a, b, a);
    EXPECT_EQ(a[0], -3.0f);
    EXPECT_EQ(a[1], 6.0f);
    EXPECT_EQ(a[2], -3.0f);

    const Vector3 c = {1.0f, 2.0f, 3.0f};
    Vector3 d = {4.0f, 5.0f, 6.0f};
    vector_cross(c, d, d);
    EXPECT_EQ(d[0], -3.0f);
    EXPECT_EQ(d[1], 6.0f);
    EXPECT_EQ(d[2], -3.0f);
}

TEST(VectorHelpers, ArithmeticAndNormalisation)
{
    Vector3 v;
    vector_set(v, 3.0f, 4.0f, 12.0f);
    EXPECT_EQ(vector_length(v), 13.0f);
    EXPECT_EQ(vector_dot(v, v), 169.0f);

    Vector3 w;
    vector_copy(v, w);
    vector_normalize(w);
    EXPECT_NEAR(w[0], 3.0f / 13.0f, 1e-7f);
    EXPECT_NEAR(w[2], 12.0f / 13.0f, 1e-7f);
    EXPECT_NEAR(vector_length(w), 1.0f, 1e-6f);

    Vector3 sum;
    vector_add(v, w, sum);
    Vector3 back;
    vector_subtract(sum, w, back);
    EXPECT_NEAR(back[1], 4.0f, 1e-6f);
    vector_add(sum, sum, sum);  // into an input
    EXPECT_NEAR(sum[0], 2.0f * (3.0f + 3.0f / 13.0f), 1e-5f);

    vector_scale(v, -2.0f);
    EXPECT_EQ(v[2], -24.0f);
    vector_clear(v);
    EXPECT_EQ(vector_length(v), 0.0f);
}

TEST(ProjectOntoBall, DepthOnTheBallTheSeamAndTheSheet)
{
    const float seam = static_cast<float>(0.8 * 0.7071067811865476);
    struct Case {
        float x, y, depth;
    } cases[] = {
        {0.0f, 0.0f, 0.8f},                      // centre of the ball
        {0.0f, 0.8f, 0.4f},                      // on the sheet: (r^2 / 2) / d
        {-0.8f, 0.0f, 0.4f},                     // symmetric
        {seam, 0.0f, 0.32f / seam},              // the seam takes the sheet
        {0.3f, 0.4f, std::sqrt(0.64f - 0.25f)},  // inside: sqrt(r^2 - d^2)
        {3.0f, 4.0f, 0.32f / 5.0f},              // far out, still finite
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(project_onto_ball(BALL_RADIUS, c.x, c.y), c.depth, 1e-6f) << c.x << ", " << c.y;
    }
    // Both pieces meet at the seam: no step in depth.
    const float below = std::nextafter(seam, 0.0f);
    EXPECT_NEAR(project_onto_ball(BALL_RADIUS, below, 0.0f), project_onto_ball(BALL_RADIUS, seam, 0.0f), 1e-5f);
}

TEST(DragRotation, EqualPointsGiveExactlyTheIdentity)
{
    Quaternion q = {9.0f, 9.0f, 9.0f, 9.0f};
    drag_rotation(q, 0.25f, -0.5f, 0.25f, -0.5f);
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_EQ(q[1], 0.0f);
    EXPECT_EQ(q[2], 0.0f);
    EXPECT_EQ(q[3], 1.0f);
}

TEST(DragRotation, FarApartPointsClampToAHalfTurn)
{
    // The lifted points are more than a ball diameter apart.
    Quaternion q;
    drag_rotation(q, -1.0f, 0.0f, 1.0f, 0.0f);
    const float angle = 2.0f * std::acos(std::fmin(1.0f, std::fabs(q[3])));
    EXPECT_NEAR(angle, PI, 1e-3f);
    EXPECT_NEAR(q[3], 0.0f, 1e-3f);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
}

TEST(DragRotation, TheRotationFollowsThePointer)
{
    // The side facing the viewer is +z; it must go where the pointer goes.
    const Vector3 front = {0.0f, 0.0f, 1.0f};
    struct Case {
        float x2, y2;
        int axis;    // the coordinate of the front point that must change
        float sign;  // and the way it must go
    } cases[] = {
        {0.2f, 0.0f, 0, 1.0f},    // right
        {-0.2f, 0.0f, 0, -1.0f},  // left
        {0.0f, 0.2f, 1, 1.0f},    // up
        {0.0f, -0.2f, 1, -1.0f},  // down
    };
    for (const Case& c : cases) {
        Quaternion q;
        drag_rotation(q, 0.0f, 0.0f, c.x2, c.y2);
        Matrix4 m;
        rotation_matrix_from_quaternion(m, q);
        Vector3 moved;
        transform(m, front, moved);
        EXPECT_GT(c.sign * moved[c.axis], 0.1f) << "drag to " << c.x2 << ", " << c.y2;
        EXPECT_NEAR(moved[1 - c.axis], 0.0f, 1e-6f) << "drag to " << c.x2 << ", " << c.y2;
    }
}

TEST(DragRotation, AngleMatchesTheChordBetweenTheLiftedPoints)
{
    Quaternion q;
    drag_rotation(q, 0.0f, 0.0f, 0.2f, 0.0f);
    // Lifted: (0, 0, 0.8) and (0.2, 0, sqrt(0.6)); chord / 1.6 = sin(angle / 2).
    const double dz = 0.8 - std::sqrt(0.64 - 0.04);
    const double half_sine = std::sqrt(0.04 + dz * dz) / 1.6;
    EXPECT_NEAR(q[3], std::cos(std::asin(half_sine)), 1e-6);
    // The axis is new x old, here -y; the matrix turns the other way round
    // it, so the front still goes right (see TheRotationFollowsThePointer).
    EXPECT_NEAR(q[1], -half_sine, 1e-6);
}

TEST(QuaternionFromAxis, NormalisesTheAxisAndHalvesTheAngle)
{
    Vector3 axis = {0.0f, 0.0f, 5.0f};
    Quaternion q;
    quaternion_from_axis(axis, PI / 2.0f, q);
    EXPECT_FLOAT_EQ(axis[2], 1.0f);  // the caller's vector is normalised
    EXPECT_NEAR(q[2], std::sin(PI / 4.0f), 1e-6f);
    EXPECT_NEAR(q[3], std::cos(PI / 4.0f), 1e-6f);
    EXPECT_EQ(q[0], 0.0f);
}

TEST(ComposeRotations, MatrixOfCompositionIsProductOfMatrices)
{
    Vector3 axis1 = {1.0f, 2.0f, 3.0f};
    Vector3 axis2 = {-2.0f, 0.5f, 1.0f};
    Quaternion q1;
    Quaternion q2;
    quaternion_from_axis(axis1, 0.7f, q1);
    quaternion_from_axis(axis2, 2.1f, q2);

    Quaternion composed;
    compose_rotations(q1, q2, composed);
    Matrix4 m1;
    Matrix4 m2;
    Matrix4 m12;
    Matrix4 product;
    rotation_matrix_from_quaternion(m1, q1);
    rotation_matrix_from_quaternion(m2, q2);
    rotation_matrix_from_quaternion(m12, composed);
    multiply(m1, m2, product);
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(m12[i], product[i], 1e-5f) << "element " << i;
    }

    // Written into either input, the result is the same.
    Quaternion into_first = {q1[0], q1[1], q1[2], q1[3]};
    compose_rotations(into_first, q2, into_first);
    Quaternion into_second = {q2[0], q2[1], q2[2], q2[3]};
    compose_rotations(q1, into_second, into_second);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(into_first[i], composed[i], 1e-6f);
        EXPECT_NEAR(into_second[i], composed[i], 1e-6f);
    }
}

// The count the page's state panel shows follows along: 1 to 97, then 0
// on the composition that renormalises.
TEST(ComposeRotations, RenormalisesOnEvery98thCompositionOnly)
{
    synchronise_compose_counter();
    EXPECT_EQ(composition_count(), 0);
    const Quaternion doubled = {0.0f, 0.0f, 0.0f, 2.0f};
    const Quaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int round = 0; round < 2; round++) {
        for (int i = 1; i <= COMPOSE_LIMIT; i++) {
            Quaternion out;
            compose_rotations(doubled, identity, out);
            ASSERT_EQ(out[3], 2.0f) << "composition " << i << " renormalised";
            ASSERT_EQ(composition_count(), i);
        }
        Quaternion out;
        compose_rotations(doubled, identity, out);
        EXPECT_EQ(out[3], 0.5f) << "composition 98 of round " << round;
        EXPECT_EQ(composition_count(), 0);
    }
}

TEST(RenormalizeQuaternion, DividesBySumOfSquares)
{
    Quaternion q = {0.0f, 0.0f, 0.0f, 2.0f};
    renormalize_quaternion(q);
    EXPECT_EQ(q[3], 0.5f);

    // Each component over the sum of squares, not over the length.
    Quaternion r = {1.0f, 2.0f, 3.0f, 4.0f};
    renormalize_quaternion(r);
    EXPECT_FLOAT_EQ(r[0], 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(r[3], 4.0f / 30.0f);
}

TEST(RotationMatrix, IdentityAndQuarterTurns)
{
    Matrix4 m;
    const Quaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    rotation_matrix_from_quaternion(m, identity);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
    }

    // The matrix is the transpose of the right-handed rotation: a quarter
    // turn about +z carries x to -y.
    Vector3 z = {0.0f, 0.0f, 1.0f};
    Quaternion q;
    quaternion_from_axis(z, PI / 2.0f, q);
    rotation_matrix_from_quaternion(m, q);
    const Vector3 x = {1.0f, 0.0f, 0.0f};
    Vector3 moved;
    transform(m, x, moved);
    EXPECT_NEAR(moved[0], 0.0f, 1e-6f);
    EXPECT_NEAR(moved[1], -1.0f, 1e-6f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[12], 0.0f);
}

}  // namespace
