// The input handlers called in-process on a real Mesa context, with chosen
// modifiers: flags, messages, object matrices and the zoom arithmetic.
#include "dump.h"
#include "gl_context.h"
#include "input.h"

#include <GL/freeglut.h>
#include <cmath>
#include <vector>

namespace viewer_test {
namespace {

using Input = SceneTest;

const std::string LEFT_RELEASED = "Bouton gauche rel\xe2"
                                  "ch\xe9\n";
const std::string SHIFT_PRESSED = "Shift-Bouton gauche enfonc\xe9\n";
const std::string SHIFT_RELEASED = "Shift-Bouton gauche rel\xe2"
                                   "ch\xe9\n";

bool is_identity(const Quaternion q)
{
    return q[0] == 0.0f && q[1] == 0.0f && q[2] == 0.0f && q[3] == 1.0f;
}

TEST_F(Input, MouseButtonsSetFlagsAndPrintByModifier)
{
    struct Case {
        const char* name;
        int button, state, modifiers;
        bool rotating, zooming;
        std::string printed;
    } cases[] = {
        {"plain press", GLUT_LEFT_BUTTON, GLUT_DOWN, 0, true, false, ""},
        {"plain release", GLUT_LEFT_BUTTON, GLUT_UP, 0, false, false, LEFT_RELEASED},
        {"shift press", GLUT_LEFT_BUTTON, GLUT_DOWN, GLUT_ACTIVE_SHIFT, false, true, SHIFT_PRESSED},
        {"shift release", GLUT_LEFT_BUTTON, GLUT_UP, GLUT_ACTIVE_SHIFT, false, false, SHIFT_RELEASED},
        {"ctrl press", GLUT_LEFT_BUTTON, GLUT_DOWN, GLUT_ACTIVE_CTRL, false, false, ""},
        {"alt press", GLUT_LEFT_BUTTON, GLUT_DOWN, GLUT_ACTIVE_ALT, false, false, ""},
        {"shift+ctrl press", GLUT_LEFT_BUTTON, GLUT_DOWN, GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL, false, false, ""},
        {"right press", GLUT_RIGHT_BUTTON, GLUT_DOWN, 0, false, false, ""},
        {"middle press", GLUT_MIDDLE_BUTTON, GLUT_DOWN, GLUT_ACTIVE_SHIFT, false, false, ""},
        // Num Lock (reported as Super) takes no part in choosing a binding.
        {"plain press, num lock", GLUT_LEFT_BUTTON, GLUT_DOWN, GLUT_ACTIVE_SUPER, true, false, ""},
        {"shift press, num lock", GLUT_LEFT_BUTTON, GLUT_DOWN, GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_SUPER, false, true,
         SHIFT_PRESSED},
    };
    for (const Case& c : cases) {
        scene.is_rotating = false;
        scene.is_zooming = false;
        const std::string out = printed([&] { handle_mouse_button(c.button, c.state, 17, 23, c.modifiers); });
        EXPECT_EQ(scene.is_rotating, c.rotating) << c.name;
        EXPECT_EQ(scene.is_zooming, c.zooming) << c.name;
        EXPECT_EQ(out, c.printed) << c.name;
    }
}

TEST_F(Input, PlainPressRecordsPointerAndResetsStepShiftPressDoesNot)
{
    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 101, 202, GLUT_ACTIVE_SHIFT);
    EXPECT_EQ(scene.pointer_x, 0);
    EXPECT_EQ(scene.pointer_y, 0);
    EXPECT_EQ(scene.step_rotation[3], 0.0f);  // untouched: all zero until a plain press

    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 101, 202, 0);
    EXPECT_EQ(scene.pointer_x, 101);
    EXPECT_EQ(scene.pointer_y, 202);
    EXPECT_TRUE(is_identity(scene.step_rotation));
}

TEST_F(Input, PressAndReleaseWithoutMotionLeavesTheRotation)
{
    const std::string out = printed([] {
        handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 320, 240, 0);
        handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_UP, 320, 240, 0);
    });
    EXPECT_EQ(out, LEFT_RELEASED);
    EXPECT_TRUE(is_identity(scene.current_rotation));
}

// What a plain left release leaves in the working matrix, with and without
// a frame between the last drag step and the release. Steps of each case:
// p press at (320, 240), d drag 64 pixels right, f draw a frame, u Up
// (eye frame), r release.
TEST_F(Input, ReleaseShowsATurnNoFrameHasShownAndNothingElse)
{
    struct Case {
        const char* steps;
        bool up_kept;  // the Up move is still in the working matrix
    } cases[] = {
        {"pdr", false},     // the whole drag between two frames: shown by the release
        {"pdru", true},     // moves after such a release are kept
        {"pdfur", true},    // the turn was shown: the release keeps a later move
        {"pdfdur", false},  // a step after the frame: the release rebuilds, as a frame would
        {"upr", true},      // no motion: the release changes nothing
        {"updr", false},
    };
    for (const Case& c : cases) {
        SetUp();
        on_reshape(640, 480);
        int x = 320;
        printed([&] {
            for (const char* step = c.steps; *step != '\0'; step++) {
                switch (*step) {
                case 'p':
                    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, x, 240, 0);
                    break;
                case 'd':
                    x += 64;
                    on_mouse_drag(x, 240);
                    break;
                case 'f':
                    draw_frame();
                    break;
                case 'u':
                    handle_arrow_key(GLUT_KEY_UP, 0);
                    break;
                default:
                    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_UP, x, 240, 0);
                    break;
                }
            }
        });
        // Base view x rotation of the final quaternion, then Up if kept.
        Matrix4 rotation;
        rotation_matrix_from_quaternion(rotation, scene.current_rotation);
        float expected[16];
        glPushMatrix();
        glLoadIdentity();
        if (c.up_kept) {
            glTranslatef(0.0f, 0.0f, 1.0f);
        }
        glTranslatef(0.0f, -1.0f, -8.0f);
        glMultMatrixf(rotation);
        modelview(expected);
        glPopMatrix();
        float m[16];
        modelview(m);
        for (int i = 0; i < 16; i++) {
            EXPECT_NEAR(m[i], expected[i], 1e-6f) << c.steps << ", element " << i;
        }
        EXPECT_EQ(is_identity(scene.current_rotation), std::string(c.steps).find('d') == std::string::npos) << c.steps;
        EXPECT_EQ(modelview_depth(), 2) << c.steps;
    }
}

TEST_F(Input, ReleaseWithShiftLeavesThePlainDragRunning)
{
    on_reshape(640, 480);
    const std::string out = printed([] {
        handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 320, 240, 0);
        handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_UP, 320, 240, GLUT_ACTIVE_SHIFT);
    });
    EXPECT_EQ(out, SHIFT_RELEASED);
    EXPECT_TRUE(scene.is_rotating);
    // Motion with any button still turns the scene, and frames rebuild.
    on_mouse_drag(384, 240);
    EXPECT_FALSE(is_identity(scene.current_rotation));
    glTranslatef(0.0f, 0.0f, 3.0f);
    draw_frame();
    float m[16];
    modelview(m);
    EXPECT_EQ(m[14], -8.0f);
}

TEST_F(Input, DragStepMapsPixelsToTheUnitSquare)
{
    on_reshape(640, 480);
    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 320, 240, 0);
    on_mouse_drag(384, 240);  // from 0 to 0.2 in normalised x
    Quaternion expected;
    drag_rotation(expected, 0.0f, 0.0f, 0.2f, 0.0f);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(scene.step_rotation[i], expected[i]);
        EXPECT_EQ(scene.current_rotation[i], expected[i]);  // composed with the identity
    }
    EXPECT_EQ(scene.pointer_x, 384);

    // Motion to the same pixel is the identity step.
    on_mouse_drag(384, 240);
    EXPECT_TRUE(is_identity(scene.step_rotation));
    EXPECT_NEAR(scene.current_rotation[1], expected[1], 1e-7f);
}

TEST_F(Input, DragWithNoFlagDoesNothing)
{
    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 320, 240, GLUT_ACTIVE_CTRL);
    on_mouse_drag(400, 100);
    EXPECT_TRUE(is_identity(scene.current_rotation));
    EXPECT_EQ(scene.pointer_x, 0);
    EXPECT_EQ(scene.zoom_factor, 1.0f);
}

TEST_F(Input, ZeroWidthWindowKeepsTheRotationFinite)
{
    on_reshape(0, 0);
    EXPECT_EQ(scene.window_width, 0);
    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0, 0);
    on_mouse_drag(5, 3);
    on_mouse_drag(-40, 90);
    for (float v : scene.current_rotation) {
        EXPECT_TRUE(std::isfinite(v));
    }
    draw_frame();
    float m[16];
    modelview(m);
    for (float v : m) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

// Vertical field of view, in degrees, of the current projection.
double projection_fovy()
{
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    return 2.0 * std::atan(1.0 / p[5]) * 180.0 / M_PI;
}

TEST_F(Input, ShiftDragZoomsFromWhereThePressWas)
{
    on_reshape(640, 480);
    scene.pointer_y = 10;  // left by an earlier drag, far from the press
    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 400, GLUT_ACTIVE_SHIFT);
    on_mouse_drag(300, 352);  // 48 pixels up: a tenth of the height
    EXPECT_FLOAT_EQ(scene.zoom_factor, 1.1f);
    EXPECT_NEAR(projection_fovy(), 45.0 / 1.1, 1e-3);
    EXPECT_EQ(scene.pointer_y, 352);
    on_mouse_drag(300, 400);  // and back down
    EXPECT_FLOAT_EQ(scene.zoom_factor, 1.1f * 0.9f);

    // Later reshapes keep the zoom; the modelview matrix never sees it.
    on_reshape(800, 600);
    EXPECT_NEAR(projection_fovy(), 45.0 / (1.1 * 0.9), 1e-3);
    float m[16];
    modelview(m);
    EXPECT_EQ(m[14], -8.0f);
    EXPECT_EQ(m[0], 1.0f);
}

TEST_F(Input, ZoomStaysWithinItsLimits)
{
    on_reshape(640, 480);
    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 100, GLUT_ACTIVE_SHIFT);
    on_mouse_drag(0, 1500);  // more than a window height down
    EXPECT_EQ(scene.zoom_factor, 0.3f);
    EXPECT_NEAR(projection_fovy(), 150.0, 1e-3);
    for (int y = 1400; y >= -10000; y -= 1000) {
        on_mouse_drag(0, y);
    }
    EXPECT_EQ(scene.zoom_factor, 20.0f);
    EXPECT_NEAR(projection_fovy(), 2.25, 1e-4);
}

TEST_F(Input, ZoomAtOneGivesTheUsualProjection)
{
    on_reshape(640, 480);
    float before[16];
    projection(before);
    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 200, GLUT_ACTIVE_SHIFT);
    on_mouse_drag(0, 200);
    float after[16];
    projection(after);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(after[i], before[i]);
    }
}

// --- Letter keys -------------------------------------------------------------

TEST_F(Input, ObjectKeysMoveAndTurnInTheObjectsOwnFrame)
{
    struct Case {
        std::string keys;
        const float* matrix;  // the object that moves
        float x, y, z;        // its origin afterwards, in the scene's frame
    } cases[] = {
        {"t", scene.quad_matrix, -1.5f, 1.0f, 1.0f},
        {"tv", scene.quad_matrix, -1.5f, 1.0f, 0.0f},
        {"vvv", scene.quad_matrix, -1.5f, 1.0f, -3.0f},
        {std::string(18, 'g') + "t", scene.quad_matrix, -0.5f, 1.0f, 0.0f},  // a quarter turn, then a step
        {std::string(18, 'f') + "t", scene.quad_matrix, -2.5f, 1.0f, 0.0f},
        {"i", scene.triangle_matrix, 1.5f, 1.0f, 1.0f},
        {",,", scene.triangle_matrix, 1.5f, 1.0f, -2.0f},
        {std::string(18, 'j') + "i", scene.triangle_matrix, 0.5f, 1.0f, 0.0f},
        {std::string(18, 'k') + "i", scene.triangle_matrix, 2.5f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const char k : c.keys) {
            on_key(static_cast<unsigned char>(k), 0, 0);
        }
        EXPECT_NEAR(c.matrix[12], c.x, 1e-5f) << c.keys;
        EXPECT_NEAR(c.matrix[13], c.y, 1e-5f) << c.keys;
        EXPECT_NEAR(c.matrix[14], c.z, 1e-5f) << c.keys;
        EXPECT_EQ(modelview_depth(), 2) << c.keys;
        float m[16];
        modelview(m);
        EXPECT_EQ(m[14], -8.0f) << c.keys << ": the working matrix changed";
    }
}

TEST_F(Input, FullTurnBringsTheTriangleBack)
{
    Matrix4 start;
    for (int i = 0; i < 16; i++) {
        start[i] = scene.triangle_matrix[i];
    }
    for (int i = 0; i < 72; i++) {
        on_key('k', 0, 0);
    }
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(scene.triangle_matrix[i], start[i], 1e-5f) << "element " << i;
    }
    EXPECT_NEAR(scene.quad_matrix[12], -1.5f, 0.0f);  // the square did not move
}

TEST_F(Input, UnlistedKeysChangeNothing)
{
    const SceneState before = scene;
    const std::string out = printed([] {
        for (const unsigned char key : std::string("TFswVGIK< \rM\0\xff", 14)) {
            on_key(key, 0, 0);
        }
    });
    EXPECT_EQ(out, "");
    // Exact values; memcmp would tell 0 from -0 and miss NaN != NaN.
    const auto elements = [](const Matrix4 m) { return std::vector<float>(m, m + 16); };
    EXPECT_EQ(elements(before.quad_matrix), elements(scene.quad_matrix));
    EXPECT_EQ(elements(before.triangle_matrix), elements(scene.triangle_matrix));
    EXPECT_EQ(scene.object_polygon_mode, static_cast<GLenum>(GL_FILL));
}

TEST_F(Input, WAndSChooseHowObjectsAreDrawn)
{
    GLint mode[2];
    on_key('W', 0, 0);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_LINE);
    EXPECT_EQ(scene.object_polygon_mode, static_cast<GLenum>(GL_LINE));
    on_key('S', 0, 0);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_EQ(scene.object_polygon_mode, static_cast<GLenum>(GL_FILL));
}

TEST_F(Input, MPrintsTheWorkingMatrix)
{
    glTranslatef(0.0f, 0.0f, 2.0f);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, -6, 1};
    EXPECT_EQ(printed([] { on_key('m', 0, 0); }), format_dump(expected));
}

// --- Arrow keys ------------------------------------------------------------

TEST_F(Input, ArrowFramesDifferOnlyOnceTheSceneIsTurned)
{
    const auto translation_after = [this](int modifiers) {
        SetUp();
        scene.current_rotation[0] = 0.0f;  // a quarter turn about y
        scene.current_rotation[1] = static_cast<float>(std::sqrt(0.5));
        scene.current_rotation[2] = 0.0f;
        scene.current_rotation[3] = static_cast<float>(std::sqrt(0.5));
        apply_view_rotation();
        printed([&] { handle_arrow_key(GLUT_KEY_UP, modifiers); });
        float m[16];
        modelview(m);
        return std::vector<float>{m[12], m[13], m[14]};
    };
    // Eye frame: one unit nearer along the line of sight.
    const std::vector<float> eye = translation_after(0);
    EXPECT_NEAR(eye[0], 0.0f, 1e-6f);
    EXPECT_NEAR(eye[2], -7.0f, 1e-6f);
    // Scene frame: along the scene's own z axis, which now lies along x.
    const std::vector<float> scene_frame = translation_after(GLUT_ACTIVE_SHIFT);
    EXPECT_NEAR(std::fabs(scene_frame[0]), 1.0f, 1e-6f);
    EXPECT_NEAR(scene_frame[2], -8.0f, 1e-6f);
    // Num Lock changes nothing.
    const std::vector<float> with_lock = translation_after(GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_SUPER);
    EXPECT_EQ(with_lock, scene_frame);
}

TEST_F(Input, OtherSpecialKeysOnlyRedraw)
{
    const std::string out = printed([] {
        for (int key : {GLUT_KEY_F1, GLUT_KEY_HOME, GLUT_KEY_PAGE_UP, GLUT_KEY_INSERT}) {
            handle_arrow_key(key, 0);
            handle_arrow_key(key, GLUT_ACTIVE_SHIFT);
            on_arrow_key_up(key, 0, 0);
        }
    });
    EXPECT_EQ(out, "");
    float m[16];
    modelview(m);
    EXPECT_EQ(m[14], -8.0f);
    EXPECT_EQ(m[12], 0.0f);
}

}  // namespace
}  // namespace viewer_test
