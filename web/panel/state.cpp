// The web page's one look into the viewer's state, for its live state panel
// (web/page/panel.js): the working modelview matrix, the objects' own
// matrices, the trackball's rotation and composition count, and the
// projection's field of view and zoom. Built into the web build only, which
// exports viewer_state from the module (web/CMakeLists.txt).
//
// Every number goes out as the text printf's %g makes of it, the text the
// console's matrix dump prints, so the page shows exactly those digits.
#include "../../src/scene/scene.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int NUMBERS = 59;
// %g's longest text is 12 characters ("-1.23457e-05").
constexpr int TEXT_SIZE = 16;
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// Each number's last value and its text: printf's %g works in long double,
// which WebAssembly computes in software, so only a number that changed is
// formatted again (during a drag about a third of them).
double last_values[NUMBERS];
char last_texts[NUMBERS][TEXT_SIZE];
bool formatted = false;

char state_text[NUMBERS * TEXT_SIZE];

void collect(double values[NUMBERS])
{
    int n = 0;
    Matrix4 modelview;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const float* const matrices[] = {modelview, scene.quad_matrix, scene.triangle_matrix};
    for (const float* m : matrices) {
        for (int k = 0; k < 16; k++) {
            values[n++] = m[k];
        }
    }

    const Quaternion& q = scene.current_rotation;  // x, y, z, w
    values[n++] = q[3];
    values[n++] = q[0];
    values[n++] = q[1];
    values[n++] = q[2];
    // The rotation a quaternion of any length stands for: the angle from
    // the ratio of its vector part to its scalar part.
    const double sine = std::sqrt(static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                                  static_cast<double>(q[2]) * q[2]);
    values[n++] = 2.0 * std::atan2(sine, static_cast<double>(q[3])) * DEGREES_PER_RADIAN;
    for (int i = 0; i < 3; i++) {
        values[n++] = sine > 0.0 ? q[i] / sine : 0.0;
    }

    values[n++] = composition_count();
    values[n++] = 45.0 / scene.zoom_factor;  // as load_projection computes it
    values[n++] = scene.zoom_factor;
}

}  // namespace

// One line of numbers separated by spaces, in this order:
//   0-15   the working modelview matrix, element 4*column + row
//   16-31  the square's matrix
//   32-47  the triangle's matrix
//   48-51  the trackball's rotation w, x, y, z, as it holds it
//   52     its angle in degrees, 53-55 its unit axis x, y, z (0 0 0 with no turn)
//   56     compositions since the last renormalisation
//   57     the field of view in degrees, 58 the zoom factor
extern "C" const char* viewer_state()
{
    double values[NUMBERS];
    collect(values);
    char* out = state_text;
    for (int i = 0; i < NUMBERS; i++) {
        // -0 and 0 have texts of their own; a NaN is formatted every time.
        const bool same = values[i] == last_values[i] && std::signbit(values[i]) == std::signbit(last_values[i]);
        if (!formatted || !same) {
            std::snprintf(last_texts[i], TEXT_SIZE, "%g", values[i]);
            last_values[i] = values[i];
        }
        if (i > 0) {
            *out++ = ' ';
        }
        const size_t length = std::strlen(last_texts[i]);
        std::memcpy(out, last_texts[i], length);
        out += length;
    }
    *out = '\0';
    formatted = true;
    return state_text;
}
