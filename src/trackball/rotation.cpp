// Trackball rotations: lifting pointer positions onto the ball, the rotation
// between two of them, composing rotations and turning them into matrices.
//
// Single precision, except where a constant is written as a double: those
// steps run in double and the result is stored back as a float.
#include "trackball.h"

#include <cmath>

namespace {

// Compositions since the last renormalisation, across every quaternion: the
// module's only state.
int compose_count = 0;

}  // namespace

float project_onto_ball(float r, float x, float y)
{
    const float d = std::sqrt(x * x + y * y);
    if (d < r * 0.7071067811865476) {
        return std::sqrt(r * r - d * d);  // on the ball
    }
    const float t = static_cast<float>(r / 1.4142135623730951);
    return t * t / d;  // on the hyperbolic sheet
}

void drag_rotation(Quaternion q, float x1, float y1, float x2, float y2)
{
    if (x1 == x2 && y1 == y2) {
        q[0] = 0.0f;
        q[1] = 0.0f;
        q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }

    Vector3 p1;
    Vector3 p2;
    vector_set(p1, x1, y1, project_onto_ball(BALL_RADIUS, x1, y1));
    vector_set(p2, x2, y2, project_onto_ball(BALL_RADIUS, x2, y2));

    Vector3 axis;
    vector_cross(p2, p1, axis);

    Vector3 d;
    vector_subtract(p1, p2, d);
    float t = static_cast<float>(vector_length(d) / 1.6);  // 1.6 = ball diameter
    if (t > 1.0f) {
        t = 1.0f;
    }
    if (t < -1.0f) {
        t = -1.0f;
    }
    const float angle = static_cast<float>(2.0 * std::asin(static_cast<double>(t)));

    quaternion_from_axis(axis, angle, q);
}

void quaternion_from_axis(Vector3 axis, float angle, Quaternion q)
{
    vector_normalize(axis);
    vector_copy(axis, q);
    vector_scale(q, static_cast<float>(std::sin(angle / 2.0)));
    q[3] = static_cast<float>(std::cos(angle / 2.0));
}

void compose_rotations(const Quaternion q1, const Quaternion q2, Quaternion dest)
{
    Vector3 t1;
    vector_copy(q1, t1);
    vector_scale(t1, q2[3]);

    Vector3 t2;
    vector_copy(q2, t2);
    vector_scale(t2, q1[3]);

    Vector3 t3;
    vector_cross(q2, q1, t3);

    Vector3 v;
    vector_add(t1, t2, v);
    vector_add(t3, v, v);
    const float w = q1[3] * q2[3] - vector_dot(q1, q2);

    vector_copy(v, dest);  // only now: dest may be q1 or q2
    dest[3] = w;

    if (++compose_count > COMPOSE_LIMIT) {
        compose_count = 0;
        renormalize_quaternion(dest);
    }
}

int composition_count()
{
    return compose_count;
}

void renormalize_quaternion(Quaternion q)
{
    const float s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    q[0] /= s;
    q[1] /= s;
    q[2] /= s;
    q[3] /= s;
}

void rotation_matrix_from_quaternion(Matrix4 m, const Quaternion q)
{
    const float x = q[0];
    const float y = q[1];
    const float z = q[2];
    const float w = q[3];

    m[0] = static_cast<float>(1.0 - 2.0 * (y * y + z * z));
    m[1] = static_cast<float>(2.0 * (x * y - z * w));
    m[2] = static_cast<float>(2.0 * (z * x + y * w));
    m[3] = 0.0f;

    m[4] = static_cast<float>(2.0 * (x * y + z * w));
    m[5] = static_cast<float>(1.0 - 2.0 * (z * z + x * x));
    m[6] = static_cast<float>(2.0 * (y * z - x * w));
    m[7] = 0.0f;

    m[8] = static_cast<float>(2.0 * (z * x - y * w));
    m[9] = static_cast<float>(2.0 * (y * z + x * w));
    m[10] = static_cast<float>(1.0 - 2.0 * (y * y + x * x));
    m[11] = 0.0f;

    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}
