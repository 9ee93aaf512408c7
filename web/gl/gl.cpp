// The GL 1.1 calls the viewer makes, for the web build: state, the matrix
// stacks (matrix_stack.h) and immediate mode. Primitives are put together on
// the CPU into triangles in clip coordinates, one colour per vertex, lines
// included: each line becomes the band of pixels GL's line rule fills, which
// WebGL's own lines do not give (they fill other pixels where a line runs
// within a few hundredths of a pixel of a pixel's edge, as the floor's far
// lines do). webgl.js batches the triangles until the frame ends.
//
// The program works in its window's pixels (viewport, line widths); the
// canvas may hold more device pixels than that (a sharp screen, a page
// zoom). Everything is drawn at the canvas's own resolution: the viewport
// and line widths are scaled by the device pixels a window pixel, which
// webgl.js reports, and at a scale of 1 nothing differs.
#include <GL/gl.h>
#include <GL/glu.h>

#include "context.h"
#include "line_band.h"
#include "matrix_stack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

// webgl.js
extern "C" {
void tvgl_submit(const float* vertices, int count);  // count vertices of FLOATS_PER_VERTEX floats
void tvgl_clear(GLbitfield mask, float red, float green, float blue, float alpha, float depth);
void tvgl_viewport(int x, int y, int width, int height);
void tvgl_depth_test(int enabled);
void tvgl_depth_func(GLenum func);
void tvgl_flush();
void tvgl_pixel_scale(float* xy);  // device pixels a window pixel, across and down
int tvgl_discarding();             // nonzero: a frame drawn for its effect on the program alone
void tvgl_select_context(int context, int width, int height);  // see context.h
}

namespace {
// Whether the frame being drawn is for its effect alone (tvgl_discard(), set
// by the GLUT layer around such a frame), or else what webgl.js says; asked
// once a frame rather than at every primitive.
int discard_flag = -1;  // -1: not set, ask webgl.js

bool discarding()
{
    return discard_flag < 0 ? tvgl_discarding() != 0 : discard_flag != 0;
}
}  // namespace

namespace {

// A vertex as WebGL gets it: clip coordinates x y z w, then red green blue.
constexpr int FLOATS_PER_VERTEX = 7;

// Normalised device depth added to lines, 8 steps of a 24-bit depth buffer
// (2^-23 each). An axis lies in its object's plane; on the desktop its
// depth comes out equal to the surface's, or above, and GL_LESS keeps the
// surface drawn before it, with the odd pixel of axis where rounding goes
// the other way. Computed here the axis came out nearer as often as not and
// showed through a slanted object; held back by this much it stays behind,
// while no line of the scene in front of a surface is that close to it.
constexpr float LINE_DEPTH_BIAS = 1.0f / (1 << 20);

struct Vertex {
    float clip[4];
    float color[3];
};

struct State {
    tvgl::MatrixStack modelview;
    tvgl::MatrixStack projection;
    GLenum matrix_mode = GL_MODELVIEW;

    float color[3] = {1.0f, 1.0f, 1.0f};
    GLenum shade_model = GL_SMOOTH;
    GLenum polygon_mode = GL_FILL;
    float line_width = 1.0f;  // pixels
    float clear_color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float clear_depth = 1.0f;
    int viewport[4] = {0, 0, 0, 0};  // x, y, width, height in window pixels; set by the first glViewport
    bool viewport_set = false;
    float scale[2] = {1.0f, 1.0f};          // device pixels a window pixel, across and down
    int device_viewport[4] = {0, 0, 0, 0};  // the viewport as WebGL has it, device pixels

    bool in_primitive = false;
    GLenum primitive = GL_LINES;
    float mvp[16] = {};  // projection x modelview while a primitive is open
    std::vector<Vertex> vertices;

    std::vector<float> triangles;  // output of one glEnd
};

// The program's context and the outside view's, and which is current.
State contexts[2];
State* current_state = &contexts[0];

State& state()
{
    return *current_state;
}

tvgl::MatrixStack& current_stack()
{
    State& s = state();
    return s.matrix_mode == GL_PROJECTION ? s.projection : s.modelview;
}

// The viewport in device pixels, to WebGL: its edges rounded to the nearest
// device pixel, so that windows side by side would still meet.
void send_viewport()
{
    State& s = state();
    const auto edge = [&](int window, int axis) {
        return static_cast<int>(std::floor(static_cast<float>(window) * s.scale[axis] + 0.5f));
    };
    const int* v = s.viewport;
    int* d = s.device_viewport;
    d[0] = edge(v[0], 0);
    d[1] = edge(v[1], 1);
    d[2] = edge(v[0] + v[2], 0) - d[0];
    d[3] = edge(v[1] + v[3], 1) - d[1];
    tvgl_viewport(d[0], d[1], d[2], d[3]);
}

// Follows a change of the canvas's backing store (checked as a frame or a
// primitive begins): the viewport is set again at the new scale.
void refresh_scale()
{
    if (discarding()) {
        return;  // nothing reaches WebGL: its viewport stays as last sent
    }
    State& s = state();
    float scale[2] = {1.0f, 1.0f};
    tvgl_pixel_scale(scale);
    if (scale[0] == s.scale[0] && scale[1] == s.scale[1]) {
        return;
    }
    s.scale[0] = scale[0];
    s.scale[1] = scale[1];
    if (s.viewport_set) {
        send_viewport();
    }
}

void multiply(const float* a, const float* b, float* product)
{
    for (size_t c = 0; c < 4; c++) {
        for (size_t r = 0; r < 4; r++) {
            product[4 * c + r] =
                a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
        }
    }
}

void emit(std::vector<float>& out, const float* clip, const float* color)
{
    out.insert(out.end(), clip, clip + 4);
    out.insert(out.end(), color, color + 3);
}

// Flat shading paints a whole primitive in the colour of its provoking
// vertex; smooth shading keeps each vertex's own.
const float* color_of(const Vertex& v, const Vertex& provoking)
{
    return state().shade_model == GL_FLAT ? provoking.color : v.color;
}

void triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& provoking)
{
    std::vector<float>& out = state().triangles;
    emit(out, a.clip, color_of(a, provoking));
    emit(out, b.clip, color_of(b, provoking));
    emit(out, c.clip, color_of(c, provoking));
}

// The part of a line in front of the near plane (z >= -w), or false when
// none is. Lines are widened in window coordinates, which needs w > 0.
bool clip_to_near(Vertex& a, Vertex& b)
{
    const float da = a.clip[2] + a.clip[3];
    const float db = b.clip[2] + b.clip[3];
    if (da < 0.0f && db < 0.0f) {
        return false;
    }
    if (da < 0.0f || db < 0.0f) {
        Vertex& behind = da < 0.0f ? a : b;
        const Vertex& front = da < 0.0f ? b : a;
        const float d_behind = da < 0.0f ? da : db;
        const float d_front = da < 0.0f ? db : da;
        // Where the plane cuts the line, from the vertex behind (0) to the
        // one in front (1).
        const float t = d_behind / (d_behind - d_front);
        for (int i = 0; i < 4; i++) {
            behind.clip[i] += t * (front.clip[i] - behind.clip[i]);
        }
        for (int i = 0; i < 3; i++) {
            behind.color[i] += t * (front.color[i] - behind.color[i]);
        }
    }
    return true;
}

// A line as GL rasterises an aliased line, drawn as the two triangles of
// its band of pixels; `width` in window pixels. Clipped at the near plane
// first: the band is worked out in window coordinates (device pixels),
// which need w > 0.
void band_line(Vertex a, Vertex b, const Vertex& provoking, float width)
{
    if (!clip_to_near(a, b)) {
        return;
    }
    const State& s = state();
    const int* viewport = s.device_viewport;
    const float scale[2] = {0.5f * static_cast<float>(viewport[2]), 0.5f * static_cast<float>(viewport[3])};
    const float offset[2] = {static_cast<float>(viewport[0]), static_cast<float>(viewport[1])};
    // The rasteriser's window coordinates run downwards from the top.
    const float top = static_cast<float>(viewport[1] + viewport[3]);
    float ends[2][2];
    const Vertex* vertices[2] = {&a, &b};
    for (int e = 0; e < 2; e++) {
        const float x = (vertices[e]->clip[0] / vertices[e]->clip[3] + 1.0f) * scale[0] + offset[0];
        const float y = (vertices[e]->clip[1] / vertices[e]->clip[3] + 1.0f) * scale[1] + offset[1];
        ends[e][0] = x;
        ends[e][1] = top - y;
    }
    // The width in whole device pixels across the line: up and down for a
    // line nearer horizontal, sideways for one nearer vertical.
    const bool x_major = std::fabs(ends[1][0] - ends[0][0]) >= std::fabs(ends[1][1] - ends[0][1]);
    const float device_width = std::max(1.0f, std::round(width * s.scale[x_major ? 1 : 0]));
    float band[4][2];
    if (!line_band(ends[0], ends[1], device_width, band)) {
        return;
    }

    // Depth along the line linear in window coordinates, colour with
    // perspective, as GL interpolates a line's, and both the same across
    // its width. The corners lie off the ends (the diamond rule moves them),
    // so each takes the values of its own place along the line.
    const int major = x_major ? 0 : 1;
    const float length = ends[1][major] - ends[0][major];
    const float depth_a = a.clip[2] / a.clip[3];
    const float depth_b = b.clip[2] / b.clip[3];
    Vertex corners[4];
    for (int i = 0; i < 4; i++) {
        const float t = (band[i][major] - ends[0][major]) / length;
        // 1 / w runs linearly across the window.
        const float weight_a = (1.0f - t) / a.clip[3];
        const float weight_b = t / b.clip[3];
        const float w = 1.0f / (weight_a + weight_b);
        const float window[2] = {band[i][0], top - band[i][1]};
        for (int k = 0; k < 2; k++) {
            corners[i].clip[k] = ((window[k] - offset[k]) / scale[k] - 1.0f) * w;
        }
        corners[i].clip[2] = (depth_a + t * (depth_b - depth_a) + LINE_DEPTH_BIAS) * w;
        corners[i].clip[3] = w;
        for (int k = 0; k < 3; k++) {
            corners[i].color[k] = (a.color[k] * weight_a + b.color[k] * weight_b) * w;
        }
    }
    triangle(corners[0], corners[1], corners[2], provoking);
    triangle(corners[0], corners[2], corners[3], provoking);
}

// A line in the current width, in whole pixels as GL's aliased lines; the
// colour of a flat line is its provoking vertex's.
void line(const Vertex& a, const Vertex& b, const Vertex& provoking)
{
    band_line(a, b, provoking, std::max(1.0f, std::round(state().line_width)));
}

// A polygon given by its corners in order, filled or outlined.
void polygon(const Vertex* const* corners, int count, const Vertex& provoking)
{
    if (state().polygon_mode == GL_LINE) {
        for (int i = 0; i < count; i++) {
            line(*corners[i], *corners[(i + 1) % count], provoking);
        }
        return;
    }
    for (int i = 1; i + 1 < count; i++) {
        triangle(*corners[0], *corners[i], *corners[i + 1], provoking);
    }
}

// Turns the vertices of one glBegin/glEnd into triangles. The
// provoking vertex, whose colour a flat primitive takes, is the last of a
// line, of a quad and of each quad of a strip, and the first of a polygon.
void assemble()
{
    State& s = state();
    const std::vector<Vertex>& v = s.vertices;
    const int n = static_cast<int>(v.size());
    switch (s.primitive) {
    case GL_LINES:
        for (int i = 0; i + 1 < n; i += 2) {
            line(v[i], v[i + 1], v[i + 1]);
        }
        break;
    case GL_QUADS:
        for (int i = 0; i + 3 < n; i += 4) {
            const Vertex* corners[4] = {&v[i], &v[i + 1], &v[i + 2], &v[i + 3]};
            polygon(corners, 4, v[i + 3]);
        }
        break;
    case GL_QUAD_STRIP:
        for (int i = 0; i + 3 < n; i += 2) {
            const Vertex* corners[4] = {&v[i], &v[i + 1], &v[i + 3], &v[i + 2]};
            polygon(corners, 4, v[i + 3]);
        }
        break;
    case GL_POLYGON:
        if (n >= 3) {
            std::vector<const Vertex*> corners;
            corners.reserve(v.size());
            for (const Vertex& corner : v) {
                corners.push_back(&corner);
            }
            polygon(corners.data(), n, v[0]);
        }
        break;
    default:
        break;
    }
}

}  // namespace

void tvgl::use_context(Context context, int width, int height)
{
    State& next = contexts[static_cast<int>(context)];
    if (&next == current_state) {
        return;
    }
    // The outside view is always drawn, also while the program's frames are
    // for their effect alone; the program's setting comes back with it.
    static int program_discard = -1;
    if (context == Context::outside) {
        program_discard = discard_flag;
        discard_flag = 0;
    } else {
        discard_flag = program_discard;
    }
    current_state = &next;
    tvgl_select_context(static_cast<int>(context), width, height);
}

extern "C" {

void glBegin(GLenum mode)
{
    State& s = state();
    s.modelview.settle();  // as drawing does in GL
    if (discarding()) {
        s.in_primitive = false;  // nothing is drawn: its vertices need no work
        return;
    }
    refresh_scale();
    multiply(s.projection.top(), s.modelview.top(), s.mvp);
    s.primitive = mode;
    s.in_primitive = true;
    s.vertices.clear();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    State& s = state();
    if (!s.in_primitive) {
        return;
    }
    Vertex vertex;
    const float* m = s.mvp;
    for (int r = 0; r < 4; r++) {
        vertex.clip[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    }
    std::memcpy(vertex.color, s.color, sizeof vertex.color);
    s.vertices.push_back(vertex);
}

void glEnd(void)
{
    State& s = state();
    if (!s.in_primitive) {
        return;
    }
    s.in_primitive = false;
    s.triangles.clear();
    assemble();
    if (!s.triangles.empty()) {
        tvgl_submit(s.triangles.data(), static_cast<int>(s.triangles.size()) / FLOATS_PER_VERTEX);
    }
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    float* c = state().color;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
}

void glPolygonMode(GLenum face, GLenum mode)
{
    if (face == GL_FRONT_AND_BACK && (mode == GL_FILL || mode == GL_LINE)) {
        state().polygon_mode = mode;
    }
}

void glLineWidth(GLfloat width)
{
    if (width > 0.0f) {
        state().line_width = width;
    }
}

void glShadeModel(GLenum mode)
{
    if (mode == GL_FLAT || mode == GL_SMOOTH) {
        state().shade_model = mode;
    }
}

void glEnable(GLenum cap)
{
    if (cap == GL_DEPTH_TEST) {
        tvgl_depth_test(1);
    }
}

void glDisable(GLenum cap)
{
    if (cap == GL_DEPTH_TEST) {
        tvgl_depth_test(0);
    }
}

void glDepthFunc(GLenum func)
{
    tvgl_depth_func(func);
}

void glClearDepth(GLclampd depth)
{
    state().clear_depth = static_cast<float>(depth < 0.0 ? 0.0 : depth > 1.0 ? 1.0 : depth);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    float* c = state().clear_color;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    c[3] = alpha;
}

void glClear(GLbitfield mask)
{
    refresh_scale();
    const State& s = state();
    tvgl_clear(mask, s.clear_color[0], s.clear_color[1], s.clear_color[2], s.clear_color[3], s.clear_depth);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (width < 0 || height < 0) {
        return;
    }
    State& s = state();
    int* v = s.viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    s.viewport_set = true;
    tvgl_pixel_scale(s.scale);
    send_viewport();
}

// The program's memory was set back to a checkpoint (web/page/session.js):
// the viewport WebGL holds may be another's, so the next frame drawn sends
// it again.
void tvgl_restored(void)
{
    State& s = state();
    s.scale[0] = 0.0f;
    s.scale[1] = 0.0f;
}

// Frames from now on are drawn for their effect on the program alone (1),
// drawn (0), or as webgl.js says (-1).
void tvgl_discard(int on)
{
    discard_flag = on;
}

void glFlush(void)
{
    tvgl_flush();
}

void glMatrixMode(GLenum mode)
{
    if (mode == GL_MODELVIEW || mode == GL_PROJECTION) {
        state().matrix_mode = mode;
    }
}

void glLoadIdentity(void)
{
    current_stack().load_identity();
}

void glPushMatrix(void)
{
    current_stack().push();
}

void glPopMatrix(void)
{
    current_stack().pop();
}

void glLoadMatrixf(const GLfloat* m)
{
    current_stack().load(m);
}

void glMultMatrixf(const GLfloat* m)
{
    current_stack().multiply(m);
}

void glMultMatrixd(const GLdouble* m)
{
    current_stack().multiply(m);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    current_stack().translate(x, y, z);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    current_stack().rotate(angle, x, y, z);
}

void glGetFloatv(GLenum pname, GLfloat* params)
{
    const State& s = state();
    if (pname == GL_MODELVIEW_MATRIX) {
        std::memcpy(params, s.modelview.top(), 16 * sizeof(float));
    } else if (pname == GL_PROJECTION_MATRIX) {
        std::memcpy(params, s.projection.top(), 16 * sizeof(float));
    }
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    tvgl::perspective(current_stack(), fovy, aspect, zNear, zFar);
}
}
