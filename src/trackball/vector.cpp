// Three-component vector helpers for the trackball, in single precision.
#include "trackball.h"

#include <cmath>

// Arithmetic on caller-owned float arrays that touches only elements 0 to 2, so a Quaternion can
// be passed for its x, y, z part and keeps its w.
void vector_clear(Vector3 v)
{
    v[0] = 0.0f;
    v[1] = 0.0f;
    v[2] = 0.0f;
}

void vector_set(Vector3 v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void vector_subtract(const Vector3 a, const Vector3 b, Vector3 out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void vector_copy(const Vector3 src, Vector3 dst)
{
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

void vector_cross(const Vector3 a, const Vector3 b, Vector3 out)
{
    Vector3 tmp;  // out may be a or b
    // Operand order sets the sign: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), swapped (0, 0, -1).
    tmp[0] = a[1] * b[2] - a[2] * b[1];
    tmp[1] = a[2] * b[0] - a[0] * b[2];
    tmp[2] = a[0] * b[1] - a[1] * b[0];
    vector_copy(tmp, out);
}

float vector_length(const Vector3 v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void vector_scale(Vector3 v, float s)
{
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
}

void vector_normalize(Vector3 v)
{
    // For example, (3, 0, 4) has length 5 and is scaled by 0.2 to (0.6, 0, 0.8).
    vector_scale(v, static_cast<float>(1.0 / vector_length(v)));
}

float vector_dot(const Vector3 a, const Vector3 b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void vector_add(const Vector3 a, const Vector3 b, Vector3 out)
{
    // Each sum reads only its own index, so aliasing needs no temporary here.
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}
