// The web build's drawing (web/gl/gl.cpp) against Mesa's own rasteriser.
//
// The viewer's scene code is compiled a second time into this program, over
// the GL subset (tvgl_... names, see support/gl_subset_names.h). Each frame
// is drawn twice on the same real Mesa context: once by the viewer straight
// through Mesa, once by the viewer through the subset, whose triangles (the
// calls webgl.js makes in the browser, defined here) Mesa then draws with
// identity matrices. Mesa rasterises lines and polygons of its own on the
// one side and the subset's triangles on the other, so the pixels show
// whether the subset puts together what GL would draw: quads, strips and
// polygons, outlines, flat and smooth colours, the 5-pixel axes and their
// ends, lines cut at the near plane, depth.
#include "gl_context.h"
#include "input.h"

#include <GL/freeglut.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The subset's calls, every one of its list, and the viewer's scene code
// compiled over it.
extern "C" {
#define TVGL_GL(mirror, result, name, parameters) result tvgl_##name parameters;
#define TVGL_GLU TVGL_GL
#include "gl_calls.def"
}
void tvgl_setup_scene(int32_t width, int32_t height);
void tvgl_on_reshape(int width, int height);
void tvgl_load_projection(int32_t width, int32_t height);
void tvgl_apply_view_rotation();
void tvgl_draw_frame();

// What webgl.js does in the browser, done here by Mesa: the subset's
// triangles arrive in clip coordinates with a colour each.
extern "C" {

void tvgl_submit(const float* vertices, int count)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_TRIANGLES);
    for (ptrdiff_t i = 0; i < count; i++) {
        const float* v = vertices + 7 * i;
        glColor3f(v[4], v[5], v[6]);
        glVertex4f(v[0], v[1], v[2], v[3]);
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void tvgl_clear(GLbitfield mask, float red, float green, float blue, float alpha, float depth)
{
    glClearColor(red, green, blue, alpha);
    glClearDepth(depth);
    glClear(mask);
}

void tvgl_viewport(int x, int y, int width, int height)
{
    glViewport(x, y, width, height);
}

void tvgl_depth_test(int enabled)
{
    if (enabled != 0) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void tvgl_depth_func(GLenum func)
{
    glDepthFunc(func);
}

void tvgl_flush() {}

// Every frame here is drawn.
int tvgl_discarding()
{
    return 0;
}

// Mesa's window here is the program's window pixel for pixel.
void tvgl_pixel_scale(float* xy)
{
    xy[0] = 1.0f;
    xy[1] = 1.0f;
}

// One context here: the outside view's is the page's.
void tvgl_select_context(int, int, int) {}

void tvgl_glutSwapBuffers() {}
}

namespace viewer_test {
namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr size_t PIXELS = static_cast<size_t>(WIDTH) * HEIGHT;

std::vector<unsigned char> read_frame()
{
    std::vector<unsigned char> rgb(3 * PIXELS);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

struct Comparison {
    int differing = 0;  // pixels
    int lit = 0;        // pixels not black in Mesa's own frame
    std::string first;  // where the first difference is, for the message
};

Comparison compare(const std::vector<unsigned char>& mesa, const std::vector<unsigned char>& subset)
{
    Comparison result;
    for (size_t i = 0; i < PIXELS; i++) {
        const unsigned char* a = &mesa[3 * i];
        const unsigned char* b = &subset[3 * i];
        if (a[0] != 0 || a[1] != 0 || a[2] != 0) {
            result.lit++;
        }
        const int worst = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
        // Up to 2 steps: a colour interpolated along a line with other
        // rounding (the subset's band corners sit where the diamond rule
        // moved the ends, and take the colour there).
        if (worst > 2) {
            if (result.differing == 0) {
                char text[160];
                std::snprintf(text, sizeof text, "first at x %d, y %d from the top: Mesa %d %d %d, subset %d %d %d",
                              static_cast<int>(i % WIDTH), HEIGHT - 1 - static_cast<int>(i / WIDTH), a[0], a[1], a[2],
                              b[0], b[1], b[2]);
                result.first = text;
            }
            result.differing++;
        }
    }
    return result;
}

// One line of figures on the test's output, flushed at once.
void report(const std::string& what, const Comparison& c)
{
    std::printf("%s: %d of %d lit pixels differ\n", what.c_str(), c.differing, c.lit);
    std::fflush(stdout);
}

class SubsetDrawing : public SceneTest {
  protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        on_reshape(WIDTH, HEIGHT);
        static bool subset_started = false;
        if (!subset_started) {
            // The subset's stacks live as long as the program: set up once,
            // as the viewer starts. The scene state is shared.
            printed([] {
                tvgl_setup_scene(WIDTH, HEIGHT);
                tvgl_on_reshape(WIDTH, HEIGHT);
            });
            subset_started = true;
        }
    }

    // The current scene state drawn both ways; the pixels that differ by
    // more than two colour steps.
    static Comparison draw_both()
    {
        apply_view_rotation();
        load_projection(WIDTH, HEIGHT);
        draw_frame();
        const std::vector<unsigned char> mesa = read_frame();

        tvgl_apply_view_rotation();
        tvgl_load_projection(WIDTH, HEIGHT);
        tvgl_draw_frame();
        tvgl_glFlush();
        const std::vector<unsigned char> subset = read_frame();
        return compare(mesa, subset);
    }

    static void drag(int x1, int y1, int x2, int y2)
    {
        printed([=] {
            handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, x1, y1, 0);
            for (int step = 1; step <= 8; step++) {
                on_mouse_drag(x1 + (x2 - x1) * step / 8, y1 + (y2 - y1) * step / 8);
            }
            handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_UP, x2, y2, 0);
        });
    }

    static void keys(const std::string& typed)
    {
        printed([&typed] {
            for (const char key : typed) {
                on_key(static_cast<unsigned char>(key), 0, 0);
            }
        });
    }
};

// The pixels two rasterisations of the same primitives may place otherwise:
// Mesa snaps a line's own ends and sides in fixed point, the subset's bands
// reach it as floats, and its vertices come from its own (equal) matrices
// through another product. Measured here: 0 in the first frame, the
// outlines and the zoomed frames, at most 8 in the turned scenes, 0 to 17
// for the primitives of every kind. Faults planted in the subset (strip
// corners out of order, outlines joining the wrong corners, bands a pixel
// too wide, no cut at the near plane, the wrong vertex's colour for a flat
// primitive) made 300 to 17,000.
constexpr int EDGE_PIXELS = 40;

// The GL calls that draw, on either side.
struct DrawingCalls {
    void (*begin)(GLenum);
    void (*end)();
    void (*vertex)(GLfloat, GLfloat, GLfloat);
    void (*color)(GLfloat, GLfloat, GLfloat);
    void (*polygon_mode)(GLenum, GLenum);
    void (*line_width)(GLfloat);
    void (*shade_model)(GLenum);
    void (*clear)(GLbitfield);
    void (*flush)();
};

const DrawingCalls MESA = {glBegin,     glEnd,        glVertex3f, glColor3f, glPolygonMode,
                           glLineWidth, glShadeModel, glClear,    glFlush};
const DrawingCalls SUBSET = {tvgl_glBegin,     tvgl_glEnd,        tvgl_glVertex3f, tvgl_glColor3f, tvgl_glPolygonMode,
                             tvgl_glLineWidth, tvgl_glShadeModel, tvgl_glClear,    tvgl_glFlush};

// Every primitive the subset knows, each vertex in a colour of its own, so
// that flat shading shows which vertex gives a primitive its colour: two
// quads, a strip of three, a pentagon, and lines 1 and 5 pixels wide at
// slants either side of the diagonal, in front of the base view's eye.
void draw_primitives(const DrawingCalls& gl, GLenum shading, GLenum polygon_mode)
{
    int next_colour = 0;
    const auto vertex = [&](float x, float y, float z) {
        const int c = next_colour++;
        gl.color(static_cast<float>(c % 3) * 0.5f, static_cast<float>(c % 5) * 0.25f, static_cast<float>(c % 7) / 6.0f);
        gl.vertex(x, y, z);
    };
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.shade_model(shading);
    gl.polygon_mode(GL_FRONT_AND_BACK, polygon_mode);
    gl.begin(GL_QUADS);
    for (const float x0 : {-4.0f, -2.8f}) {
        vertex(x0, 1.0f, 0.0f);
        vertex(x0 + 1.0f, 1.2f, 0.0f);
        vertex(x0 + 1.1f, 2.5f, -0.5f);
        vertex(x0 - 0.1f, 2.4f, 0.0f);
    }
    gl.end();
    gl.begin(GL_QUAD_STRIP);
    for (int i = 0; i < 4; i++) {
        const auto x = static_cast<float>(i) * 0.8f - 1.0f;
        vertex(x, 1.0f + 0.1f * static_cast<float>(i), 0.2f);
        vertex(x + 0.1f, 2.6f, -0.3f * static_cast<float>(i));
    }
    gl.end();
    gl.begin(GL_POLYGON);
    for (int i = 0; i < 5; i++) {
        const float angle = 1.2566371f * static_cast<float>(i);  // a fifth of a turn
        vertex(3.2f + std::cos(angle), 1.8f + std::sin(angle), 0.0f);
    }
    gl.end();
    for (const float width : {1.0f, 5.0f}) {
        const float y = width > 1.0f ? -0.2f : 0.6f;
        gl.line_width(width);
        gl.begin(GL_LINES);
        vertex(-4.0f, y, 0.5f);
        vertex(-1.0f, y + 0.3f, 0.5f);
        vertex(-0.5f, y - 0.8f, 0.5f);
        vertex(0.2f, y + 0.4f, 0.5f);
        vertex(1.0f, y - 0.6f, 2.0f);
        vertex(3.5f, y + 0.3f, -1.0f);
        gl.end();
    }
    gl.line_width(1.0f);
    gl.flush();
}

TEST_F(SubsetDrawing, EveryPrimitiveFlatAndSmooth)
{
    apply_view_rotation();
    load_projection(WIDTH, HEIGHT);
    tvgl_apply_view_rotation();
    tvgl_load_projection(WIDTH, HEIGHT);
    for (const GLenum shading : {GL_FLAT, GL_SMOOTH}) {
        for (const GLenum mode : {GL_FILL, GL_LINE}) {
            draw_primitives(MESA, shading, mode);
            const std::vector<unsigned char> mesa = read_frame();
            draw_primitives(SUBSET, shading, mode);
            const std::vector<unsigned char> subset = read_frame();
            const Comparison c = compare(mesa, subset);
            const std::string name = std::string(shading == GL_FLAT ? "flat" : "smooth") + ", " +
                                     (mode == GL_FILL ? "filled" : "outlined") + " primitives";
            EXPECT_GT(c.lit, 1000) << name;
            EXPECT_LE(c.differing, EDGE_PIXELS) << name << ": " << c.first;
            report(name, c);
        }
    }
    glShadeModel(GL_SMOOTH);
    tvgl_glShadeModel(GL_SMOOTH);
}

TEST_F(SubsetDrawing, FirstFrame)
{
    const Comparison c = draw_both();
    EXPECT_GT(c.lit, 20000) << "the frame drew the scene";
    EXPECT_LE(c.differing, EDGE_PIXELS) << c.first;
    report("first frame", c);
}

TEST_F(SubsetDrawing, Outlines)
{
    keys("W");
    const Comparison c = draw_both();
    EXPECT_LE(c.differing, EDGE_PIXELS) << c.first;
    report("outlines", c);
    keys("S");
}

// Objects turned and moved, so the axes and faces lie at a slant, and the
// scene turned by drags: lines at every angle, and the floor's lines that
// reach behind the eye cut at the near plane.
TEST_F(SubsetDrawing, TurnedScenes)
{
    keys("gggggggggttjjjjjjjjj,,");
    const int drags[][4] = {{320, 240, 380, 300}, {100, 400, 200, 80}, {600, 50, 20, 460}, {320, 100, 320, 470}};
    for (const auto& d : drags) {
        drag(d[0], d[1], d[2], d[3]);
        for (const char* mode : {"S", "W"}) {
            keys(mode);
            const Comparison c = draw_both();
            EXPECT_LE(c.differing, EDGE_PIXELS)
                << "after the drag to " << d[2] << ", " << d[3] << " in mode " << mode << ": " << c.first;
            report("drag to " + std::to_string(d[2]) + ", " + std::to_string(d[3]) + ", mode " + mode, c);
        }
    }
    keys("S");
}

TEST_F(SubsetDrawing, Zoomed)
{
    for (const float zoom : {0.3f, 1.9f, 20.0f}) {
        scene.zoom_factor = zoom;
        const Comparison c = draw_both();
        EXPECT_LE(c.differing, EDGE_PIXELS) << "zoom " << zoom << ": " << c.first;
        report("zoom " + std::to_string(zoom), c);
    }
}

}  // namespace
}  // namespace viewer_test
