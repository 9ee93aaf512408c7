// A million drag steps through the viewer's own mouse handlers, in-process
// on a real GLUT window: the accumulated rotation must stay a rotation.
// With a composition renormalised every 98 steps, no element of R^T R - I
// may pass 1e-3 at any step.
#include "gl_context.h"
#include "input.h"
#include "reliability_support.h"
#include "scene.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace viewer_test {
namespace {

using Drift = SceneTest;

constexpr long STEPS = 1000000;
constexpr double TOLERANCE = 1e-3;

TEST_F(Drift, AMillionDragStepsKeepTheRotationOrthonormal)
{
    on_reshape(640, 480);
    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, 320, 240, 0);
    ASSERT_TRUE(scene.is_rotating);

    // A wandering drag: mostly hand-sized steps, some long sweeps, and
    // stretches far outside the window (X allows -32768..32767).
    std::mt19937 rng(1999);
    int x = 320;
    int y = 240;
    double worst = 0.0;
    long worst_step = 0;
    double worst_norm = 0.0;  // largest | |q|^2 - 1 |
    for (long step = 1; step <= STEPS; step++) {
        const uint32_t roll = rng() % 1000;
        if (roll == 0) {
            x = static_cast<int>(rng() % 65536) - 32768;
            y = static_cast<int>(rng() % 65536) - 32768;
        } else if (roll < 50) {
            x = static_cast<int>(rng() % 1920) - 640;
            y = static_cast<int>(rng() % 1440) - 480;
        } else {
            x = std::clamp(x + static_cast<int>(rng() % 21) - 10, -32768, 32767);
            y = std::clamp(y + static_cast<int>(rng() % 21) - 10, -32768, 32767);
        }
        on_mouse_drag(x, y);

        const float* q = scene.current_rotation;
        Matrix4 m;
        rotation_matrix_from_quaternion(m, q);
        const double error = orthonormality_error(m);
        ASSERT_TRUE(std::isfinite(error)) << "non-finite rotation at step " << step << ": (" << q[0] << ", " << q[1]
                                          << ", " << q[2] << ", " << q[3] << ")";
        if (error > worst) {
            worst = error;
            worst_step = step;
        }
        const double norm = static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                            static_cast<double>(q[2]) * q[2] + static_cast<double>(q[3]) * q[3];
        worst_norm = std::max(worst_norm, std::fabs(norm - 1.0));
    }
    std::printf("drift: %ld steps, worst |R^T R - I| %.3g (step %ld), worst | |q|^2 - 1 | %.3g\n", STEPS, worst,
                worst_step, worst_norm);
    RecordProperty("worst_orthonormality_error", std::to_string(worst));
    EXPECT_LT(worst, TOLERANCE);
}

}  // namespace
}  // namespace viewer_test
