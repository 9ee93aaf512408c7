// libFuzzer target over the trackball path of a left-button drag: window
// sizes from 0 to 16384 pixels, pointer positions over X's whole coordinate
// range (-32768..32767, so mostly far outside the window), and long runs of
// drag steps composed into one rotation, all through the viewer's own
// handlers (on_reshape, handle_mouse_button, on_mouse_drag).
//
// After every step it checks that the step and the accumulated quaternion
// are finite and that the rotation matrix drawn from the accumulated one is
// finite and orthonormal: no element of R^T R - I above 1e-3. A failure
// prints the step and aborts, which libFuzzer records as a crash.
//
// Input: a 4-byte header, then 5-byte records.
//   header   uint16 width, uint16 height (little-endian, each mod 16385)
//   record   int16 x, int16 y (window pixels), uint8 op
//            op & 3 = 0  release, then press again at (x, y)
//                     1  move to (x, y)
//                     2  move back and forth between the pointer and (x, y),
//                        1 + (op >> 2) round trips
//                     3  resize the window to (|x| mod 16385, |y| mod 16385)
#include "input.h"
#include "scene.h"
#include "trackball.h"

#include <GL/freeglut.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// No window exists here: the handlers' requests to GLUT are taken and
// dropped. These definitions come before freeglut's in the link.
void glutPostRedisplay() {}

void glutSetCursor(int /*cursor*/) {}

namespace {

constexpr int MAX_EXTENT = 16384;     // pixels
constexpr long MAX_STEPS = 1L << 16;  // drag steps in one input
constexpr double ORTHONORMAL_TOLERANCE = 1e-3;

long steps = 0;  // in the current input

uint16_t read_u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int16_t read_i16(const uint8_t* p)
{
    return static_cast<int16_t>(read_u16(p));
}

int to_extent(int value)
{
    return std::abs(value) % (MAX_EXTENT + 1);
}

[[noreturn]] void fail(const char* what)
{
    const float* q = scene.current_rotation;
    const float* s = scene.step_rotation;
    std::fprintf(stderr,
                 "trackball_fuzz: %s after step %ld\n"
                 "  window %d x %d, pointer (%d, %d)\n"
                 "  step (%g, %g, %g, %g)\n"
                 "  rotation (%g, %g, %g, %g)\n",
                 what, steps, scene.window_width, scene.window_height, scene.pointer_x, scene.pointer_y, s[0], s[1],
                 s[2], s[3], q[0], q[1], q[2], q[3]);
    std::abort();
}

void check_rotation()
{
    for (int i = 0; i < 4; i++) {
        if (!std::isfinite(scene.step_rotation[i])) {
            fail("non-finite step quaternion");
        }
        if (!std::isfinite(scene.current_rotation[i])) {
            fail("non-finite accumulated quaternion");
        }
    }
    Matrix4 m;
    rotation_matrix_from_quaternion(m, scene.current_rotation);
    for (float v : m) {
        if (!std::isfinite(v)) {
            fail("non-finite rotation matrix");
        }
    }
    // R^T R - I over the upper-left 3 x 3 block, in double so that the check
    // adds no rounding of its own. Element 4c + r is row r of column c.
    for (int a = 0; a < 3; a++) {
        for (int b = 0; b < 3; b++) {
            double dot = 0.0;
            for (int r = 0; r < 3; r++) {
                dot += static_cast<double>(m[4 * a + r]) * m[4 * b + r];
            }
            if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > ORTHONORMAL_TOLERANCE) {
                fail("rotation matrix no longer orthonormal");
            }
        }
    }
}

void drag_to(int x, int y)
{
    on_mouse_drag(x, y);
    steps++;
    check_rotation();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    // The release messages of the button handler would only slow the run;
    // libFuzzer reports on stderr.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::perror("trackball_fuzz: /dev/null");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    // Every input starts from a fresh scene and a plain press in the middle
    // of its window. The composition counter inside the trackball carries
    // over from input to input, as it does over a run of the viewer.
    scene = SceneState{};
    scene.current_rotation[3] = 1.0f;
    steps = 0;
    on_reshape(read_u16(data) % (MAX_EXTENT + 1), read_u16(data + 2) % (MAX_EXTENT + 1));
    handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, scene.window_width / 2, scene.window_height / 2, 0);

    for (size_t at = 4; at + 5 <= size && steps < MAX_STEPS; at += 5) {
        const int x = read_i16(data + at);
        const int y = read_i16(data + at + 2);
        const int op = data[at + 4];
        switch (op & 3) {
        case 0:
            handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_UP, scene.pointer_x, scene.pointer_y, 0);
            handle_mouse_button(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y, 0);
            break;
        case 1:
            drag_to(x, y);
            break;
        case 2: {
            const int from_x = scene.pointer_x;
            const int from_y = scene.pointer_y;
            for (int trip = 0; trip <= (op >> 2) && steps < MAX_STEPS; trip++) {
                drag_to(x, y);
                drag_to(from_x, from_y);
            }
            break;
        }
        default:
            on_reshape(to_extent(x), to_extent(y));
            break;
        }
    }
    return 0;
}
