// The scene on a real Mesa context: start-up, the modelview stack layout,
// projection and reshape, the readouts and frame drawing.
#include "dump.h"
#include "gl_context.h"

#include <GL/freeglut.h>
#include <cmath>

namespace viewer_test {
namespace {

const float BASE_VIEW[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, -8, 1};

// gluPerspective(fovy, aspect, near, far) as GL stores it.
void perspective(double fovy, double aspect, double near, double far, float m[16])
{
    const double f = 1.0 / std::tan(fovy * M_PI / 360.0);
    for (int i = 0; i < 16; i++) {
        m[i] = 0.0f;
    }
    m[0] = static_cast<float>(f / aspect);
    m[5] = static_cast<float>(f);
    m[10] = static_cast<float>((far + near) / (near - far));
    m[11] = -1.0f;
    m[14] = static_cast<float>(2.0 * far * near / (near - far));
}

void expect_matrix_near(const float* actual, const float* expected, float tolerance)
{
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

using Scene = SceneTest;

TEST_F(Scene, StartUpLeavesBaseViewUnderWorkingMatrixAndPrintsIt)
{
    EXPECT_EQ(setup_output, format_dump(BASE_VIEW));
    EXPECT_EQ(modelview_depth(), 2);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    float m[16];
    modelview(m);
    expect_matrix_near(m, BASE_VIEW, 0.0f);  // working = base view x identity
    glPopMatrix();
    modelview(m);
    expect_matrix_near(m, BASE_VIEW, 0.0f);  // the base view itself
    glPushMatrix();

    EXPECT_EQ(scene.current_rotation[3], 1.0f);
    EXPECT_EQ(scene.quad_matrix[12], -1.5f);
    EXPECT_EQ(scene.quad_matrix[13], 1.0f);
    EXPECT_EQ(scene.triangle_matrix[12], 1.5f);
    EXPECT_EQ(scene.triangle_matrix[14], 0.0f);

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint depth_func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    EXPECT_EQ(depth_func, GL_LESS);
}

TEST_F(Scene, ProjectionFollowsRememberedSizeThenReshape)
{
    float expected[16];
    float actual[16];
    projection(actual);
    perspective(45.0, 1.0, 0.1f, 100.0, expected);  // 512 x 512 before any reshape
    expect_matrix_near(actual, expected, 1e-5f);

    on_reshape(640, 480);
    projection(actual);
    perspective(45.0, 640.0 / 480.0, 0.1f, 100.0, expected);
    expect_matrix_near(actual, expected, 1e-5f);
    EXPECT_EQ(scene.window_width, 640);
    EXPECT_EQ(scene.window_height, 480);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    EXPECT_EQ(modelview_depth(), 2);  // the modelview stack is left alone
}

TEST_F(Scene, ReshapeToZeroHeightCountsAsOnePixel)
{
    on_reshape(300, 0);
    EXPECT_EQ(scene.window_height, 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    float actual[16];
    float expected[16];
    projection(actual);
    perspective(45.0, 300.0, 0.1f, 100.0, expected);
    expect_matrix_near(actual, expected, 1e-5f);
    for (float v : actual) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(Scene, ApplyViewRotationDiscardsEarlierMoves)
{
    glTranslatef(3.0f, 4.0f, 5.0f);
    glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
    apply_view_rotation();
    float m[16];
    modelview(m);
    expect_matrix_near(m, BASE_VIEW, 0.0f);

    // With a rotation: base view x its matrix, still two entries deep.
    const Quaternion half_turn_about_y = {0.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; i++) {
        scene.current_rotation[i] = half_turn_about_y[i];
    }
    glTranslatef(0.0f, 0.0f, 2.0f);
    apply_view_rotation();
    modelview(m);
    const float expected[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, -1, -8, 1};
    expect_matrix_near(m, expected, 1e-6f);
    EXPECT_EQ(modelview_depth(), 2);
}

TEST_F(Scene, TranslationReadoutAtStartUp)
{
    float x;
    float y;
    float z;
    read_view_translation(x, y, z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(z, -8.0f);
    EXPECT_EQ(printed(print_view_translation), "x = 0, y = -1, z = -8\n");
    EXPECT_EQ(scene.scratch_matrix[14], -8.0f);  // the copy it read from
}

TEST_F(Scene, PrintMatrixFormat)
{
    const Matrix4 m = {0.5f, -1.25f, 1e-7f, 100000000.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::string out = printed([&] { print_matrix(m); });
    EXPECT_EQ(out.substr(0, 39), "0.5(0)\t\t-1.25(1)\t\t1e-07(2)\t\t1e+08(3)\t\t\n");
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
}

TEST_F(Scene, FrameKeepsStackLayoutAndMovesUnlessRotating)
{
    on_reshape(640, 480);
    glTranslatef(0.0f, 0.0f, 1.0f);  // as an arrow key would
    draw_frame();
    EXPECT_EQ(modelview_depth(), 2);
    float m[16];
    modelview(m);
    EXPECT_EQ(m[14], -7.0f);  // kept: no drag in progress

    scene.is_rotating = true;
    draw_frame();
    modelview(m);
    EXPECT_EQ(m[14], -8.0f);  // a drag rebuilds from the base view
    EXPECT_EQ(modelview_depth(), 2);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// Reads the frame just drawn from the back buffer: Mesa's software
// rasteriser keeps it after the swap, which copies it to the window.
struct Pixel {
    int r, g, b;
};

Pixel read_pixel(int x, int y_from_top)
{
    GLubyte rgb[3] = {0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, 480 - 1 - y_from_top, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

TEST_F(Scene, ObjectsAreFilledWhateverPolygonModeCameBefore)
{
    on_reshape(640, 480);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    draw_frame();
    glFinish();
    // The square's centre (-1.5, 1, 0) projects to about (211, 240); its
    // blue axis hides the exact centre, so look a little above it.
    const Pixel p = read_pixel(211, 200);
    EXPECT_EQ(p.r, 128);
    EXPECT_EQ(p.g, 128);
    EXPECT_EQ(p.b, 255);
}

}  // namespace
}  // namespace viewer_test
