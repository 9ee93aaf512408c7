// The page's outside view: the scene seen by an observer who stands in the
// scene's frame, with the program's eye drawn in it (web/page/outside.js).
// Built into the web build only, which exports viewer_outside_draw and
// viewer_eye from the module (web/CMakeLists.txt).
//
// The outside view draws through the GL subset's second context
// (web/gl/context.h), with matrix stacks and state of its own, so the
// program's stacks, the bits of its matrices, its frames and its console
// are as they were: the only thing read from the program's context is its
// working modelview matrix W.
#include "../../src/scene/scene.h"
#include "../gl/context.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// The observer's projection.
constexpr double OBSERVER_FOV = 45.0;  // degrees, vertical
constexpr double OBSERVER_NEAR = 0.1;
constexpr double OBSERVER_FAR = 200.0;

constexpr float SCENE_AXIS_LENGTH = 3.0f;
constexpr float EYE_AXIS_LENGTH = 1.5f;
constexpr float FRUSTUM_DEPTH = 4.0f;   // along the line of sight
constexpr float EYE_LINE_WIDTH = 2.0f;  // CSS pixels
constexpr float EYE_SQUARE = 7.0f;      // CSS pixels a side

// The program's working modelview matrix, read from its context.
void working_matrix(double w[16])
{
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; i++) {
        w[i] = m[i];
    }
}

// The inverse of a general 4x4 matrix (column-major), by cofactors; false
// when it has none. The trackball's quaternion drifts from unit length, so
// W is not kept a rigid motion and its inverse is not its transpose.
bool invert(const double m[16], double inv[16])
{
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0 || !std::isfinite(det)) {
        return false;
    }
    for (int i = 0; i < 16; i++) {
        inv[i] /= det;
    }
    return true;
}

// m (column-major) x (x, y, z, w).
void transform(const double m[16], const double v[4], double out[4])
{
    for (int r = 0; r < 4; r++) {
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
    }
}

// The eye in the scene's frame: its position W^-1 (0, 0, 0, 1) and its line
// of sight W^-1 (0, 0, -1, 0) at unit length; false when W has no inverse.
bool eye_in_scene(const double inverse[16], double position[3], double sight[3])
{
    const double origin[4] = {0.0, 0.0, 0.0, 1.0};
    const double ahead[4] = {0.0, 0.0, -1.0, 0.0};
    double p[4];
    double d[4];
    transform(inverse, origin, p);
    transform(inverse, ahead, d);
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (p[3] == 0.0 || length == 0.0) {
        return false;
    }
    for (int i = 0; i < 3; i++) {
        position[i] = p[i] / p[3];
        sight[i] = d[i] / length;
    }
    return true;
}

// gluLookAt's matrix, column-major, in double.
void look_at(const double eye[3], const double target[3], const double up[3], double m[16])
{
    double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f) {
        c /= fl;
    }
    double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& c : s) {
        c /= sl;
    }
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const double rows[3][3] = {{s[0], s[1], s[2]}, {u[0], u[1], u[2]}, {-f[0], -f[1], -f[2]}};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            m[4 * c + r] = rows[r][c];
        }
        m[12 + r] = -(rows[r][0] * eye[0] + rows[r][1] * eye[1] + rows[r][2] * eye[2]);
        m[4 * r + 3] = 0.0;
    }
    m[15] = 1.0;
}

// gluPerspective's matrix, column-major.
void perspective(double fovy, double aspect, double z_near, double z_far, double m[16])
{
    const double f = 1.0 / std::tan(fovy / 2.0 / DEGREES_PER_RADIAN);
    std::memset(m, 0, 16 * sizeof(double));
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (z_far + z_near) / (z_near - z_far);
    m[11] = -1.0;
    m[14] = 2.0 * z_far * z_near / (z_near - z_far);
}

void multiply(const double a[16], const double b[16], double product[16])
{
    for (size_t c = 0; c < 4; c++) {
        for (size_t r = 0; r < 4; r++) {
            product[4 * c + r] =
                a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
        }
    }
}

void load(const double m[16])
{
    float f[16];
    for (int i = 0; i < 16; i++) {
        f[i] = static_cast<float>(m[i]);
    }
    glLoadMatrixf(f);
}

void line(const float a[3], const float b[3])
{
    glVertex3f(a[0], a[1], a[2]);
    glVertex3f(b[0], b[1], b[2]);
}

// The scene's own axes at its origin.
void draw_scene_axes()
{
    glShadeModel(GL_FLAT);
    glLineWidth(EYE_LINE_WIDTH);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(SCENE_AXIS_LENGTH, 0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, SCENE_AXIS_LENGTH, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, SCENE_AXIS_LENGTH);
    glEnd();
}

// The eye's axes and frustum, given in the eye's own coordinates: the
// modelview maps them through W^-1 into the scene.
void draw_eye_lines(double aspect)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float x_axis[3] = {EYE_AXIS_LENGTH, 0.0f, 0.0f};
    const float y_axis[3] = {0.0f, EYE_AXIS_LENGTH, 0.0f};
    const float sight[3] = {0.0f, 0.0f, -EYE_AXIS_LENGTH};
    glShadeModel(GL_FLAT);
    glLineWidth(EYE_LINE_WIDTH);
    glBegin(GL_LINES);
    // The frustum of the program's projection, as load_projection sets it;
    // the axes after it, over its edges.
    const double fovy = 45.0 / scene.zoom_factor;
    const auto half_height = static_cast<float>(FRUSTUM_DEPTH * std::tan(fovy / 2.0 / DEGREES_PER_RADIAN));
    const auto half_width = static_cast<float>(half_height * aspect);
    const float corners[4][3] = {{-half_width, -half_height, -FRUSTUM_DEPTH},
                                 {half_width, -half_height, -FRUSTUM_DEPTH},
                                 {half_width, half_height, -FRUSTUM_DEPTH},
                                 {-half_width, half_height, -FRUSTUM_DEPTH}};
    glColor3f(1.0f, 0.0f, 1.0f);
    for (int i = 0; i < 4; i++) {
        line(origin, corners[i]);
        line(corners[i], corners[(i + 1) % 4]);
    }
    glColor3f(1.0f, 128.0f / 255.0f, 0.0f);
    line(origin, x_axis);
    glColor3f(0.0f, 1.0f, 1.0f);
    line(origin, y_axis);
    glColor3f(1.0f, 1.0f, 0.0f);
    line(origin, sight);
    glEnd();
}

// A filled square centred on (x, y), CSS pixels from the bottom left.
void draw_eye_square(double x, double y, int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // CSS pixels from the bottom left to clip coordinates.
    float ortho[16] = {};
    ortho[0] = 2.0f / static_cast<float>(width);
    ortho[5] = 2.0f / static_cast<float>(height);
    ortho[10] = 1.0f;
    ortho[12] = -1.0f;
    ortho[13] = -1.0f;
    ortho[15] = 1.0f;
    glLoadMatrixf(ortho);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float half = EYE_SQUARE / 2.0f;
    const auto cx = static_cast<float>(x);
    const auto cy = static_cast<float>(y);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor3f(1.0f, 1.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex3f(cx - half, cy - half, 0.0f);
    glVertex3f(cx + half, cy - half, 0.0f);
    glVertex3f(cx + half, cy + half, 0.0f);
    glVertex3f(cx - half, cy + half, 0.0f);
    glEnd();
}

// viewer_eye's text: each number's %g, as the state panel's.
constexpr int EYE_NUMBERS = 6;
constexpr int TEXT_SIZE = 16;
char eye_text[EYE_NUMBERS * TEXT_SIZE];

}  // namespace

// Draws the outside view on the outside context's canvas, width x height CSS
// pixels, seen from an observer at (ex, ey, ez) looking at (tx, ty, tz) with
// up (0, 1, 0). Nothing of the program's context changes.
extern "C" void viewer_outside_draw(int width, int height, double ex, double ey, double ez, double tx, double ty,
                                    double tz)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    double w[16];
    working_matrix(w);
    double inverse[16];
    const bool has_eye = invert(w, inverse);
    const double aspect = static_cast<double>(scene.window_width) / scene.window_height;

    tvgl::use_context(tvgl::Context::outside, width, height);
    glClearColor(0.09f, 0.1f, 0.13f, 1.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const double observer[3] = {ex, ey, ez};
    const double target[3] = {tx, ty, tz};
    const double up[3] = {0.0, 1.0, 0.0};
    double view[16];
    double projection[16];
    look_at(observer, target, up, view);
    perspective(OBSERVER_FOV, static_cast<double>(width) / height, OBSERVER_NEAR, OBSERVER_FAR, projection);
    glMatrixMode(GL_PROJECTION);
    load(projection);
    glMatrixMode(GL_MODELVIEW);
    load(view);

    draw_scene();
    draw_scene_axes();

    if (has_eye) {
        glDisable(GL_DEPTH_TEST);  // the eye over everything
        double eye_view[16];
        multiply(view, inverse, eye_view);
        load(eye_view);
        draw_eye_lines(aspect);

        double position[3];
        double sight[3];
        if (eye_in_scene(inverse, position, sight)) {
            double clip[4];
            double seen[4];
            const double point[4] = {position[0], position[1], position[2], 1.0};
            transform(view, point, seen);
            transform(projection, seen, clip);
            if (clip[3] > 0.0) {
                const double x = (clip[0] / clip[3] + 1.0) * 0.5 * width;
                const double y = (clip[1] / clip[3] + 1.0) * 0.5 * height;
                draw_eye_square(x, y, width, height);
            }
        }
    }
    glFlush();
    tvgl::use_context(tvgl::Context::program, 0, 0);
}

// The eye in the scene's frame, for the state panel: "x y z dx dy dz", its
// position W^-1 (0, 0, 0, 1) and its unit line of sight W^-1 (0, 0, -1, 0),
// each number as printf's %g; the empty text when W has no inverse.
extern "C" const char* viewer_eye()
{
    double w[16];
    working_matrix(w);
    double inverse[16];
    double values[EYE_NUMBERS];
    if (!invert(w, inverse) || !eye_in_scene(inverse, values, values + 3)) {
        eye_text[0] = '\0';
        return eye_text;
    }
    char* out = eye_text;
    for (int i = 0; i < EYE_NUMBERS; i++) {
        const int written = std::snprintf(out, TEXT_SIZE, i > 0 ? " %g" : "%g", values[i]);
        out += written;
    }
    return eye_text;
}
