// A real GL context for in-process tests: a GLUT window on a private Xvfb,
// and a fresh start of the scene for each test.
#ifndef TRANSFORM_VIEWER_TEST_GL_CONTEXT_H
#define TRANSFORM_VIEWER_TEST_GL_CONTEXT_H

#include "scene.h"

#include <gtest/gtest.h>
#include <string>

namespace viewer_test {

// Each test starts from what setup_scene leaves at program start, before
// any reshape: the remembered size is still 512 x 512.
class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // Runs f and returns what it printed on stdout.
    template <typename F> static std::string printed(F f)
    {
        ::testing::internal::CaptureStdout();
        f();
        return ::testing::internal::GetCapturedStdout();
    }

    static int modelview_depth();
    static void modelview(float m[16]);
    static void projection(float m[16]);

    std::string setup_output;  // what setup_scene printed
};

}  // namespace viewer_test

#endif
