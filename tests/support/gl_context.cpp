// A real GL context for in-process tests, created once per test process.
#include "gl_context.h"

#include "xharness.h"

#include <GL/freeglut.h>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace viewer_test {

namespace {

// The server and window live as long as the test process.
class GlEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        server = std::make_unique<xharness::XvfbServer>();
        setenv("DISPLAY", server->display().c_str(), 1);
        int argc = 1;
        char name[] = "scene_gl_test";
        char* argv[] = {name, nullptr};
        create_window(&argc, argv);  // the viewer's own window
        // Let the window be mapped, so that its pixels can be read back.
        glutDisplayFunc([] {});
        for (int i = 0; i < 20; i++) {
            glutMainLoopEvent();
            usleep(10000);  // 10 ms
        }
    }

    // Ends GL before the process does, in order: GLUT destroys the window
    // and closes the display, so the driver's threads are joined now rather
    // than by exit handlers, then the server goes. Exit is left with
    // nothing of GL's to undo before the leak check.
    void TearDown() override
    {
        glutExit();
        server.reset();
    }

    std::unique_ptr<xharness::XvfbServer> server;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

}  // namespace

void SceneTest::SetUp()
{
    // Back to GL's initial modelview stack, then start as main does.
    glMatrixMode(GL_MODELVIEW);
    while (modelview_depth() > 1) {
        glPopMatrix();
    }
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const int window_id = scene.window_id;
    scene = SceneState{};
    scene.window_id = window_id;
    setup_output = printed([] { setup_scene(scene.window_width, scene.window_height); });
}

int SceneTest::modelview_depth()
{
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

void SceneTest::modelview(float m[16])
{
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
}

void SceneTest::projection(float m[16])
{
    glGetFloatv(GL_PROJECTION_MATRIX, m);
}

}  // namespace viewer_test
