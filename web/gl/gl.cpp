// The GL 1.1 calls the viewer makes, for the web build: state, the matrix
// stacks (matrix_stack.h) and immediate mode. Primitives are put together on
// the CPU into triangles in clip coordinates, one colour per vertex, lines
// included: each line becomes the band of pixels GL's line rule fills, which
// WebGL's own lines do not give (they fill other pixels where a line runs
// within a few hundredths of a pixel of a pixel's edge, as the floor's far
// lines do). webgl.js batches the triangles until the frame ends.
#include <GL/gl.h>
#include <GL/glu.h>

#include "matrix_stack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

// webgl.js
extern "C" {
void tvgl_submit(const float* vertices, int count);  // count vertices of FLOATS_PER_VERTEX floats
void tvgl_clear(GLbitfield mask, float red, float green, float blue, float alpha, float depth);
void tvgl_viewport(int x, int y, int width, int height);
void tvgl_depth_test(int enabled);
void tvgl_depth_func(GLenum func);
void tvgl_flush();
}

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
    int viewport[4] = {0, 0, 0, 0};  // x, y, width, height; set by the first glViewport

    bool in_primitive = false;
    GLenum primitive = GL_LINES;
    float mvp[16] = {};  // projection x modelview while a primitive is open
    std::vector<Vertex> vertices;

    std::vector<float> triangles;  // output of one glEnd
};

State& state()
{
    static State instance;
    return instance;
}

tvgl::MatrixStack& current_stack()
{
    State& s = state();
    return s.matrix_mode == GL_PROJECTION ? s.projection : s.modelview;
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

bool at_or_above_zero(float x)
{
    return x >= 0.0f;
}

// The sides of a band along a row or a column of pixels, moved to the pixel
// edges around the pixels Mesa fills: it places them to 1/256 pixel and
// fills a pixel whose centre lies on the band's bottom side (window y down)
// or left side, but not on the top or right one. A rasteriser with coarser
// sub-pixel steps could otherwise round a side that passes within a few
// hundredths of a pixel centre onto it, and fill the next row instead.
void settle_edges(float low[2], float high[2], bool left_inclusive)
{
    const auto snap = [](float v) { return std::round((v - 0.5f) * 256.0f) / 256.0f; };  // from pixel centres
    const float first = left_inclusive ? std::ceil(snap(low[0])) : std::floor(snap(low[0])) + 1.0f;
    const float last = left_inclusive ? std::ceil(snap(high[0])) - 1.0f : std::floor(snap(high[0]));
    low[0] = low[1] = first;
    high[0] = high[1] = last + 1.0f;
}

// The band of pixels Mesa's rasteriser fills for an aliased line of the
// given width between two points in window coordinates (y down, as it works
// on a window): whole pixels across the minor axis, and along the major
// axis the pixels whose diamond the line leaves, by GL's diamond-exit rule,
// so that the first end's pixel is usually drawn and the last end's not.
// Writes the band's corners in order; false for a line of no length.
bool line_band(const float* v1, const float* v2, float width, float corners[4][2])
{
    float dx = v1[0] - v2[0];
    float dy = v1[1] - v2[1];
    if (dx * dx + dy * dy == 0.0f) {
        return false;
    }
    const float half = 0.5f * std::round(width);
    float x_offset = 0.0f;
    float y_offset = 0.0f;
    float x_offset_end = 0.0f;
    float y_offset_end = 0.0f;
    // Where each end lies from the centre of its pixel.
    const float x1diff = v1[0] - std::floor(v1[0]) - 0.5f;
    const float y1diff = v1[1] - std::floor(v1[1]) - 0.5f;
    const float x2diff = v2[0] - std::floor(v2[0]) - 0.5f;
    float y2diff = v2[1] - std::floor(v2[1]) - 0.5f;
    const auto fraction = [](float f) { return f - std::floor(f); };
    bool draw_start = false;
    bool draw_end = false;

    if (std::fabs(dx) >= std::fabs(dy)) {
        const float dydx = dy / dx;
        if (y2diff == -0.5f && dy < 0.0f) {
            y2diff = 0.5f;
        }
        // Does the line leave the diamond of its first end's pixel, and of
        // its last end's? Where the answer is not plain, where it crosses
        // the pixel's side tells.
        const auto crosses = [&](const float* v, float diff) {
            const float crossing = fraction(v[1]) + diff * dydx;
            return crossing < 1.0f && crossing > 0.0f;
        };
        draw_start = std::fabs(x1diff) + std::fabs(y1diff) < 0.5f ||
                     (at_or_above_zero(x1diff) != at_or_above_zero(-dx) &&
                      (at_or_above_zero(-y1diff) != at_or_above_zero(dy) || crosses(v1, x1diff)));
        draw_end = std::fabs(x2diff) + std::fabs(y2diff) >= 0.5f && at_or_above_zero(x2diff) == at_or_above_zero(-dx) &&
                   (at_or_above_zero(-y2diff) == at_or_above_zero(dy) || crosses(v2, x2diff));
        const bool will_draw_start = at_or_above_zero(-x1diff) != at_or_above_zero(dx);
        const bool will_draw_end = at_or_above_zero(x2diff) == at_or_above_zero(-dx) || x2diff == 0.0f;
        if (dx < 0.0f) {
            std::swap(v1, v2);  // left to right
            if (will_draw_start != draw_start) {
                x_offset_end = -x1diff - 0.5f;
                y_offset_end = x_offset_end * dydx;
            }
            if (will_draw_end != draw_end) {
                x_offset = -x2diff - 0.5f;
                y_offset = x_offset * dydx;
            }
        } else {
            if (will_draw_start != draw_start) {
                x_offset = -x1diff + 0.5f;
                y_offset = x_offset * dydx;
            }
            if (will_draw_end != draw_end) {
                x_offset_end = -x2diff + 0.5f;
                y_offset_end = x_offset_end * dydx;
            }
        }
        const float start[2] = {v1[0] + x_offset, v1[1] + y_offset};
        const float finish[2] = {v2[0] + x_offset_end, v2[1] + y_offset_end};
        float low[2] = {start[1] - half, finish[1] - half};
        float high[2] = {start[1] + half, finish[1] + half};
        if (dy == 0.0f) {
            settle_edges(low, high, false);
        }
        const float band[4][2] = {{start[0], low[0]}, {finish[0], low[1]}, {finish[0], high[1]}, {start[0], high[0]}};
        std::memcpy(corners, band, sizeof band);
        return true;
    }

    float x2diff_y = x2diff;
    const float dxdy = dx / dy;
    if (x2diff_y == -0.5f && dx < 0.0f) {
        x2diff_y = 0.5f;
    }
    y2diff = v2[1] - std::floor(v2[1]) - 0.5f;
    draw_start =
        std::fabs(x1diff) + std::fabs(y1diff) < 0.5f || (at_or_above_zero(-y1diff) != at_or_above_zero(dy) &&
                                                         (at_or_above_zero(x1diff) != at_or_above_zero(-dx) || [&] {
                                                             const float crossing = fraction(v1[0]) + y1diff * dxdy;
                                                             return crossing < 1.0f && crossing > 0.0f;
                                                         }()));
    draw_end = std::fabs(x2diff_y) + std::fabs(y2diff) >= 0.5f && at_or_above_zero(-y2diff) == at_or_above_zero(dy) &&
               (at_or_above_zero(x2diff_y) == at_or_above_zero(-dx) || [&] {
                   const float crossing = fraction(v2[0]) + y2diff * dxdy;
                   return crossing < 1.0f && crossing >= 0.0f;  // here 0 counts
               }());
    const bool will_draw_start = at_or_above_zero(y1diff) == at_or_above_zero(dy);
    const bool will_draw_end = at_or_above_zero(-y2diff) == at_or_above_zero(dy) || y2diff == 0.0f;
    if (dy > 0.0f) {
        std::swap(v1, v2);  // bottom to top
        if (will_draw_start != draw_start) {
            y_offset_end = -y1diff + 0.5f;
            x_offset_end = y_offset_end * dxdy;
        }
        if (will_draw_end != draw_end) {
            y_offset = -y2diff + 0.5f;
            x_offset = y_offset * dxdy;
        }
    } else {
        if (will_draw_start != draw_start) {
            y_offset = -y1diff - 0.5f;
            x_offset = y_offset * dxdy;
        }
        if (will_draw_end != draw_end) {
            y_offset_end = -y2diff - 0.5f;
            x_offset_end = y_offset_end * dxdy;
        }
    }
    const float start[2] = {v1[0] + x_offset, v1[1] + y_offset};
    const float finish[2] = {v2[0] + x_offset_end, v2[1] + y_offset_end};
    float low[2] = {start[0] - half, finish[0] - half};
    float high[2] = {start[0] + half, finish[0] + half};
    if (dx == 0.0f) {
        settle_edges(low, high, true);
    }
    const float band[4][2] = {{low[0], start[1]}, {low[1], finish[1]}, {high[1], finish[1]}, {high[0], start[1]}};
    std::memcpy(corners, band, sizeof band);
    return true;
}

// A line as GL rasterises an aliased line, drawn as the two triangles of
// its band of pixels. Clipped at the near plane first: the band is worked
// out in window coordinates, which need w > 0.
void band_line(Vertex a, Vertex b, const Vertex& provoking, float width)
{
    if (!clip_to_near(a, b)) {
        return;
    }
    const State& s = state();
    const float scale[2] = {0.5f * static_cast<float>(s.viewport[2]), 0.5f * static_cast<float>(s.viewport[3])};
    const float offset[2] = {static_cast<float>(s.viewport[0]), static_cast<float>(s.viewport[1])};
    // The rasteriser's window coordinates run downwards from the top.
    const float top = static_cast<float>(s.viewport[1] + s.viewport[3]);
    float ends[2][2];
    const Vertex* vertices[2] = {&a, &b};
    for (int e = 0; e < 2; e++) {
        const float x = (vertices[e]->clip[0] / vertices[e]->clip[3] + 1.0f) * scale[0] + offset[0];
        const float y = (vertices[e]->clip[1] / vertices[e]->clip[3] + 1.0f) * scale[1] + offset[1];
        ends[e][0] = x;
        ends[e][1] = top - y;
    }
    float band[4][2];
    if (!line_band(ends[0], ends[1], width, band)) {
        return;
    }

    // Depth along the line linear in window coordinates, colour with
    // perspective, as GL interpolates a line's, and both the same across
    // its width. The corners lie off the ends (the diamond rule moves them),
    // so each takes the values of its own place along the line.
    const int major = std::fabs(ends[1][0] - ends[0][0]) >= std::fabs(ends[1][1] - ends[0][1]) ? 0 : 1;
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

extern "C" {

void glBegin(GLenum mode)
{
    State& s = state();
    s.modelview.settle();  // as drawing does in GL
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
    const State& s = state();
    tvgl_clear(mask, s.clear_color[0], s.clear_color[1], s.clear_color[2], s.clear_color[3], s.clear_depth);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (width < 0 || height < 0) {
        return;
    }
    int* v = state().viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    tvgl_viewport(x, y, width, height);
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
