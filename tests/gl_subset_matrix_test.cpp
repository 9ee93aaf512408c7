// The web build's matrix stacks (web/gl/matrix_stack.h) against real Mesa,
// bit for bit.
//
// This executable is linked with --wrap for every GL and GLU call that
// changes a matrix (those web/gl/gl_calls.def marks MIRROR, which
// tests/CMakeLists.txt reads), so the viewer's own code and
// the random sequences below go through the wrappers here: each call is made
// on Mesa and on the subset's stacks alike, and after each one both the
// modelview and the projection matrices and the stack depths are compared
// with memcmp. The first difference fails the test with the call that made
// it.
#include "gl_context.h"
#include "input.h"
#include "matrix_stack.h"
#include "trackball.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

// NOLINTBEGIN(bugprone-reserved-identifier): the names the linker gives wrapped calls
// For each call the subset's list marks MIRROR: Mesa's own (__real_) and
// the wrapper defined below (__wrap_), which must take the same parameters.
#define TVGL_IF_MIRROR(declarations) declarations
#define TVGL_IF_PLAIN(declarations)
extern "C" {
#define TVGL_GL(mirror, result, name, parameters)                                                                      \
    TVGL_IF_##mirror(result __real_##name parameters; result __wrap_##name parameters;)
#define TVGL_GLU TVGL_GL
#include "gl_calls.def"
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// The subset's side of every call, and where the two first parted.
struct Mirror {
    bool active = false;
    tvgl::MatrixStack modelview;
    tvgl::MatrixStack projection;
    GLenum mode = GL_MODELVIEW;
    long calls = 0;
    std::string mismatch;  // empty while the two agree

    tvgl::MatrixStack& current() { return mode == GL_PROJECTION ? projection : modelview; }
};

Mirror mirror;

// Equal bit for bit: -0 and 0 differ, as they do in a %g dump.
bool same_bits(const float* a, const float* b)
{
    for (int i = 0; i < 16; i++) {
        uint32_t x = 0;
        uint32_t y = 0;
        std::memcpy(&x, &a[i], sizeof x);
        std::memcpy(&y, &b[i], sizeof y);
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string hex_matrix(const float* m)
{
    std::ostringstream out;
    for (int i = 0; i < 16; i++) {
        uint32_t bits = 0;
        std::memcpy(&bits, &m[i], sizeof bits);
        char text[64];
        std::snprintf(text, sizeof text, "%s%g(%08x)", i % 4 == 0 ? "\n  " : " ", static_cast<double>(m[i]), bits);
        out << text;
    }
    return out.str();
}

void compare_stack(const char* call, GLenum matrix, GLenum depth_name, const tvgl::MatrixStack& ours)
{
    float mesa[16];
    glGetFloatv(matrix, mesa);
    GLint depth = 0;
    glGetIntegerv(depth_name, &depth);
    const char* which = matrix == GL_MODELVIEW_MATRIX ? "modelview" : "projection";
    std::ostringstream out;
    if (depth != ours.depth()) {
        out << which << " depth " << ours.depth() << ", Mesa's " << depth;
    } else if (!same_bits(mesa, ours.top())) {
        out << which << " matrix" << hex_matrix(ours.top()) << "\nMesa's" << hex_matrix(mesa);
    }
    if (!out.str().empty()) {
        std::ostringstream message;
        message << "call " << mirror.calls << " (" << call << "): " << out.str();
        mirror.mismatch = message.str();
    }
}

// After each mirrored call: both stacks as Mesa has them.
void compare(const char* call)
{
    mirror.calls++;
    if (!mirror.mismatch.empty()) {
        return;  // only the first difference is worth reading
    }
    compare_stack(call, GL_MODELVIEW_MATRIX, GL_MODELVIEW_STACK_DEPTH, mirror.modelview);
    if (mirror.mismatch.empty()) {
        compare_stack(call, GL_PROJECTION_MATRIX, GL_PROJECTION_STACK_DEPTH, mirror.projection);
    }
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

void __wrap_glMatrixMode(GLenum mode)
{
    __real_glMatrixMode(mode);
    mirror.mode = mode;
}

void __wrap_glLoadIdentity()
{
    __real_glLoadIdentity();
    if (mirror.active) {
        mirror.current().load_identity();
        compare("glLoadIdentity");
    }
}

void __wrap_glPushMatrix()
{
    __real_glPushMatrix();
    if (mirror.active) {
        mirror.current().push();
        compare("glPushMatrix");
    }
}

void __wrap_glPopMatrix()
{
    __real_glPopMatrix();
    if (mirror.active) {
        mirror.current().pop();
        compare("glPopMatrix");
    }
}

void __wrap_glLoadMatrixf(const GLfloat* m)
{
    __real_glLoadMatrixf(m);
    if (mirror.active) {
        mirror.current().load(m);
        compare("glLoadMatrixf");
    }
}

void __wrap_glMultMatrixf(const GLfloat* m)
{
    __real_glMultMatrixf(m);
    if (mirror.active) {
        mirror.current().multiply(m);
        compare("glMultMatrixf");
    }
}

void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    __real_glTranslatef(x, y, z);
    if (mirror.active) {
        mirror.current().translate(x, y, z);
        compare("glTranslatef");
    }
}

void __wrap_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    __real_glRotatef(angle, x, y, z);
    if (mirror.active) {
        mirror.current().rotate(angle, x, y, z);
        compare("glRotatef");
    }
}

// Drawing brings Mesa's knowledge of the modelview matrix up to date.
void __wrap_glBegin(GLenum mode)
{
    __real_glBegin(mode);
    if (mirror.active) {
        mirror.modelview.settle();
    }
}

void __wrap_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble z_near, GLdouble z_far)
{
    __real_gluPerspective(fovy, aspect, z_near, z_far);
    if (mirror.active) {
        tvgl::perspective(mirror.current(), fovy, aspect, z_near, z_far);
        compare("gluPerspective");
    }
}
}
// NOLINTEND(bugprone-reserved-identifier)

namespace viewer_test {
namespace {

// Each test starts Mesa and the subset from the same state: both stacks one
// identity entry deep, with nothing remembered about earlier matrices.
class SubsetMatrix : public SceneTest {
  protected:
    void SetUp() override
    {
        mirror = Mirror{};
        restart();
    }

    // Mesa back to one identity entry in each stack, with its flags worked
    // out afresh; the subset's stacks new.
    static void restart()
    {
        mirror.active = false;
        const float other[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (const GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            while (depth(mode) > 1) {
                glPopMatrix();
            }
            // Loading a different matrix marks the entry as unknown; the push
            // then works out its flags from its values (an identity).
            glLoadMatrixf(other);
            glLoadMatrixf(identity);
            glPushMatrix();
            glPopMatrix();
        }
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        while (glGetError() != GL_NO_ERROR) {
        }
        mirror.modelview = tvgl::MatrixStack{};
        mirror.projection = tvgl::MatrixStack{};
        mirror.mode = GL_MODELVIEW;
        mirror.active = true;
    }

    void TearDown() override
    {
        mirror.active = false;
        EXPECT_EQ(mirror.mismatch, "") << "after " << mirror.calls << " calls";
        EXPECT_GT(mirror.calls, 0);
    }

    static int depth(GLenum mode)
    {
        GLint value = 0;
        glGetIntegerv(mode == GL_PROJECTION ? GL_PROJECTION_STACK_DEPTH : GL_MODELVIEW_STACK_DEPTH, &value);
        return value;
    }

    // The viewer's start: set-up at the remembered 512 x 512, GLUT's first
    // reshape to the real window, the first frame.
    void start_viewer()
    {
        const int window_id = scene.window_id;
        scene = SceneState{};
        scene.window_id = window_id;
        setup_output = printed([] {
            setup_scene(scene.window_width, scene.window_height);
            on_reshape(640, 480);
            draw_frame();
        });
    }

    // A plain left drag through the given points, drawing after each step
    // as the viewer does.
    static void drag(std::initializer_list<std::pair<int, int>> points)
    {
        printed([&points] {
            const auto* point = points.begin();
            handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, point->first, point->second, 0);
            for (++point; point != points.end(); ++point) {
                on_mouse_drag(point->first, point->second);
                draw_frame();
            }
            handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_UP, std::prev(points.end())->first,
                                std::prev(points.end())->second, 0);
            draw_frame();
        });
    }

    static void keys(const std::string& typed, int repeat = 1)
    {
        printed([&typed, repeat] {
            for (int r = 0; r < repeat; r++) {
                for (const char key : typed) {
                    on_key(static_cast<unsigned char>(key), 0, 0);
                    draw_frame();
                }
            }
        });
    }

    static void arrows(std::initializer_list<int> pressed, int modifiers)
    {
        printed([&pressed, modifiers] {
            for (const int key : pressed) {
                handle_arrow_key(key, modifiers);
                draw_frame();
                on_arrow_key_up(key, 0, 0);
            }
        });
    }
};

TEST_F(SubsetMatrix, ViewerStartUpAndFirstFrames)
{
    start_viewer();
    keys("m");
    keys("WS");
}

TEST_F(SubsetMatrix, ViewerDragsThenArrowsInBothFrames)
{
    start_viewer();
    drag({{320, 240}, {330, 250}, {350, 262}, {371, 280}});
    keys("m");
    arrows({GLUT_KEY_UP, GLUT_KEY_LEFT, GLUT_KEY_RIGHT, GLUT_KEY_DOWN, GLUT_KEY_LEFT}, 0);
    arrows({GLUT_KEY_UP, GLUT_KEY_LEFT, GLUT_KEY_DOWN, GLUT_KEY_RIGHT, GLUT_KEY_RIGHT}, GLUT_ACTIVE_SHIFT);
    arrows({GLUT_KEY_LEFT, GLUT_KEY_UP}, GLUT_ACTIVE_CTRL);
    drag({{100, 400}, {140, 350}, {200, 300}});
    arrows({GLUT_KEY_RIGHT, GLUT_KEY_RIGHT, GLUT_KEY_UP}, GLUT_ACTIVE_SHIFT);
    arrows({GLUT_KEY_LEFT, GLUT_KEY_DOWN}, 0);
    keys("m");
}

// Arrows straight from start-up, before any drag has multiplied a rotation
// in: the working matrix is still a pure translation.
TEST_F(SubsetMatrix, ViewerArrowsFromStartUp)
{
    start_viewer();
    arrows({GLUT_KEY_LEFT, GLUT_KEY_LEFT, GLUT_KEY_UP, GLUT_KEY_RIGHT}, GLUT_ACTIVE_SHIFT);
    arrows({GLUT_KEY_LEFT, GLUT_KEY_UP, GLUT_KEY_RIGHT, GLUT_KEY_DOWN}, 0);
    keys("m");
}

// A drag of some 300 steps, past several renormalisations of the rotation.
TEST_F(SubsetMatrix, ViewerLongDragAcrossRenormalisations)
{
    start_viewer();
    printed([] {
        handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 50, 60, 0);
        for (int i = 1; i <= 300; i++) {
            on_mouse_drag(50 + (i * 7) % 540, 60 + (i * 3) % 400);
            draw_frame();
        }
        handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0, 0);
    });
    keys("m");
    arrows({GLUT_KEY_LEFT, GLUT_KEY_UP}, GLUT_ACTIVE_SHIFT);
    arrows({GLUT_KEY_RIGHT, GLUT_KEY_DOWN}, 0);
}

TEST_F(SubsetMatrix, ViewerObjectKeysRepeated)
{
    start_viewer();
    keys("g", 9);
    keys("t", 2);
    keys("j", 9);
    keys(",", 2);
    keys("tvfgi,jk", 30);
    keys("f", 80);  // well past a full turn
    keys("k", 75);
    drag({{320, 240}, {300, 200}});
    keys("vi", 5);
    keys("m");
}

TEST_F(SubsetMatrix, ViewerZoomedPerspective)
{
    start_viewer();
    printed([] {
        handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 400, GLUT_ACTIVE_SHIFT);
        for (const int y : {380, 300, 120, 20, 0, 200, 470, 479}) {
            on_mouse_drag(300, y);
            draw_frame();
        }
        handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_UP, 300, 479, GLUT_ACTIVE_SHIFT);
        on_reshape(333, 97);
        draw_frame();
    });
    keys("m");
}

// Whether a rotation is multiplied on as a full 4x4 product or as the 3x4
// affine one shows in one place: an element whose three products are all
// negative zeros stays -0 in the 3x4 product, while the 4x4 one adds the
// translation times zero, +0 here. Mesa takes the 3x4 product only while the
// matrix is known to be affine; a loaded matrix is not, until a push or a
// draw works its flags out from its values.
TEST_F(SubsetMatrix, RotationProductFollowsWhatIsKnownOfTheMatrix)
{
    // Row 0 is (-1, -0, -1, 2): column 1 of a turn about y is (0, 1, 0).
    const float affine[16] = {-1, 0, 0, 0, -0.0f, 1, 0, 0, -1, 0, 1, 0, 2, 0, 0, 1};
    struct Case {
        const char* name;
        void (*before)(const float* m);
        bool negative_zero;  // m[4] after the turn: the 3x4 product
    };
    const Case cases[] = {
        {"loaded, not yet worked out", [](const float*) {}, false},
        {"pushed", [](const float*) { glPushMatrix(); }, true},
        {"drawn with",
         [](const float*) {
             glBegin(GL_LINES);
             glEnd();
         },
         true},
        {"pushed, then the same bits loaded again",
         [](const float* m) {
             glPushMatrix();
             glLoadMatrixf(m);
         },
         true},
        {"multiplied by the identity after a push",
         [](const float*) {
             const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
             glPushMatrix();
             glMultMatrixf(identity);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        glLoadMatrixf(affine);
        c.before(affine);
        glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
        float m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_EQ(m[4], 0.0f);
        EXPECT_EQ(std::signbit(m[4]), c.negative_zero) << "Mesa itself";
        EXPECT_EQ(mirror.mismatch, "");
    }
}

// glLoadIdentity forgets the values but not what was known of them: after a
// loaded matrix, Mesa goes on multiplying rotations with the 4x4 product,
// which gives other signed zeros than the 3x4 one of a fresh identity.
TEST_F(SubsetMatrix, LoadIdentityKeepsWhatWasKnown)
{
    const auto turns = [] {
        glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
        glRotatef(-30.0f, 0.0f, -1.0f, 0.0f);
        glRotatef(150.0f, 0.0f, 1.0f, 0.0f);
        glRotatef(-90.0f, 0.0f, 0.0f, -1.0f);
    };
    float fresh[16];
    turns();
    glGetFloatv(GL_MODELVIEW_MATRIX, fresh);

    restart();
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    glLoadMatrixf(scale);
    glLoadIdentity();
    turns();
    float after_load[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after_load);

    EXPECT_FALSE(same_bits(fresh, after_load)) << "Mesa itself";
    EXPECT_EQ(mirror.mismatch, "");
}

// Seeded random sequences of every matrix call, with the arguments that
// take Mesa's special paths: zero and negative zero components, axes along
// a coordinate axis, a zero axis, a zero angle, the identity (skipped by
// glMultMatrixf), the matrix already loaded (skipped by glLoadMatrixf),
// pushes past the stack's depth and pops below its bottom.
class RandomCalls {
  public:
    // Simple arguments (small integers, signed zeros, quarter turns) make
    // the exact zeros whose sign depends on how a product is formed.
    RandomCalls(uint32_t seed, bool simple) : random_(seed), simple_(simple) {}

    void run(int count)
    {
        for (int i = 0; i < count; i++) {
            step();
        }
        while (glGetError() != GL_NO_ERROR) {
        }
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    float value()
    {
        if (simple_) {
            static const float simple[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -3.0f};
            return simple[pick(static_cast<int>(std::size(simple)))];
        }
        switch (pick(10)) {
        case 0:
        case 1:
            return 0.0f;
        case 2:
        case 3:
            return -0.0f;
        case 4:
            return pick(2) == 0 ? 1.0f : -1.0f;
        case 5:
            return static_cast<float>(pick(21) - 10);
        case 6:
            return std::uniform_real_distribution<float>(-1e-3f, 1e-3f)(random_);
        default:
            return std::uniform_real_distribution<float>(-20.0f, 20.0f)(random_);
        }
    }

    float angle()
    {
        static const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 5.0f, -5.0f, 90.0f, -90.0f, 180.0f, 360.0f, 720.5f};
        if (simple_ || pick(2) == 0) {
            return special[pick(static_cast<int>(std::size(special)))];
        }
        return std::uniform_real_distribution<float>(-400.0f, 400.0f)(random_);
    }

    void matrix(float m[16])
    {
        switch (pick(6)) {
        case 0: {  // a rotation as the trackball makes it
            Quaternion q;
            Vector3 axis = {value(), value(), value()};
            if (vector_length(axis) == 0.0f) {
                axis[1] = 1.0f;
            }
            quaternion_from_axis(axis, std::uniform_real_distribution<float>(-3.2f, 3.2f)(random_), q);
            rotation_matrix_from_quaternion(m, q);
            break;
        }
        case 1: {  // the identity, or a translation
            const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            std::memcpy(m, identity, sizeof identity);
            if (pick(2) == 0) {
                m[12] = value();
                m[13] = value();
                m[14] = value();
            }
            break;
        }
        case 2:  // the matrix in use now
            glGetFloatv(mirror.mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, m);
            break;
        case 3:  // affine: Mesa's flags will say so once it works them out
            for (int i = 0; i < 16; i++) {
                m[i] = i % 4 == 3 ? 0.0f : value();
            }
            m[15] = 1.0f;
            break;
        default:  // anything, perspective rows included
            for (int i = 0; i < 16; i++) {
                m[i] = value();
            }
            m[15] = pick(2) == 0 ? 1.0f : value();
            break;
        }
    }

    void step()
    {
        float m[16];
        switch (pick(12)) {
        case 0:
            glMatrixMode(pick(4) == 0 ? GL_PROJECTION : GL_MODELVIEW);
            break;
        case 1:
            for (int n = pick(3) == 0 ? 40 : 1; n > 0; n--) {
                glPushMatrix();
            }
            break;
        case 2:
            for (int n = pick(3) == 0 ? 40 : 1; n > 0; n--) {
                glPopMatrix();
            }
            break;
        case 3:
            glLoadIdentity();
            break;
        case 4:
            matrix(m);
            glLoadMatrixf(m);
            break;
        case 5:
            matrix(m);
            glMultMatrixf(m);
            break;
        case 6:
            glTranslatef(value(), value(), value());
            break;
        case 7: {  // about a coordinate axis, either way
            float axis[3] = {0.0f, 0.0f, 0.0f};
            axis[pick(3)] = pick(2) == 0 ? 1.0f : -1.0f;
            glRotatef(angle(), axis[0], axis[1], axis[2]);
            break;
        }
        case 8:
            glRotatef(angle(), value(), value(), value());
            break;
        case 9:
            glBegin(GL_LINES);
            glEnd();
            break;
        case 10:
            gluPerspective(std::uniform_real_distribution<double>(1.0, 179.0)(random_),
                           pick(8) == 0 ? 0.0 : std::uniform_real_distribution<double>(0.1, 4.0)(random_),
                           std::uniform_real_distribution<float>(0.01f, 1.0f)(random_), 100.0);
            break;
        default:
            glRotatef(angle(), 0.0f, pick(2) == 0 ? 1.0f : -1.0f, 0.0f);  // the arrow keys' turn
            break;
        }
    }

    std::mt19937 random_;
    bool simple_;
};

TEST_F(SubsetMatrix, RandomSequences)
{
    for (uint32_t seed = 1; seed <= 3000; seed++) {
        restart();
        RandomCalls(seed, seed % 2 == 0).run(60);
        if (!mirror.mismatch.empty()) {
            ADD_FAILURE() << "first difference with seed " << seed;
            break;
        }
    }
}

}  // namespace
}  // namespace viewer_test
