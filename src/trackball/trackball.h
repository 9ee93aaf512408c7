// Virtual trackball: turns pointer movement into quaternion rotations and
// rotations into OpenGL matrices.
//
// Plain float arrays throughout, destination last. Nothing here touches GL,
// GLUT or the scene, so the whole module is testable without a context.
// Angles are radians; pointer positions are window-normalised (-1..1, y up).
#ifndef TRANSFORM_VIEWER_TRACKBALL_H
#define TRANSFORM_VIEWER_TRACKBALL_H

typedef float Vector3[3];     // x, y, z
typedef float Quaternion[4];  // x, y, z, w; the first three are a Vector3
typedef float Matrix4[16];    // column-major: element 4*c + r is row r of column c

// Radius of the ball the pointer is lifted onto.
constexpr float BALL_RADIUS = 0.8f;
// Compositions between two renormalisations, less one: the 98th renormalises.
constexpr int COMPOSE_LIMIT = 97;

// Vector helpers. Where an output is separate it comes last; those marked
// "may alias" work when the output is also an input.
void vector_clear(Vector3 v);
void vector_set(Vector3 v, float x, float y, float z);
void vector_subtract(const Vector3 a, const Vector3 b, Vector3 out);
void vector_copy(const Vector3 src, Vector3 dst);
void vector_cross(const Vector3 a, const Vector3 b, Vector3 out);  // may alias
float vector_length(const Vector3 v);
void vector_scale(Vector3 v, float s);
void vector_normalize(Vector3 v);  // no guard: a zero vector gives NaNs
float vector_dot(const Vector3 a, const Vector3 b);
void vector_add(const Vector3 a, const Vector3 b, Vector3 out);  // may alias

// Depth of the point above (x, y) on a ball of radius r that blends into the
// hyperbolic sheet z * d = r^2 / 2 beyond d = r / sqrt(2).
float project_onto_ball(float r, float x, float y);

// The rotation that carries the lifted point (x1, y1) to the lifted point
// (x2, y2). Equal points give exactly the identity (0, 0, 0, 1).
void drag_rotation(Quaternion q, float x1, float y1, float x2, float y2);

// Rotation by angle (radians) about axis; normalises axis in place.
void quaternion_from_axis(Vector3 axis, float angle, Quaternion q);

// dest = q1 composed with q2 (q1 acts after q2); dest may alias q1 or q2.
// Every 98th call, counted program-wide, also renormalises dest.
void compose_rotations(const Quaternion q1, const Quaternion q2, Quaternion dest);

// Compositions since the last renormalisation, counted program-wide: 0 to
// COMPOSE_LIMIT, back to 0 on the call that renormalises.
int composition_count();

// Divides each component by the sum of squares: pulls a nearly unit
// quaternion back towards unit length without a square root.
void renormalize_quaternion(Quaternion q);

// The rotation matrix of q, used as it is (not normalised first).
void rotation_matrix_from_quaternion(Matrix4 m, const Quaternion q);

#endif
