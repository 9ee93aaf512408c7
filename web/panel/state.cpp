// The web page's one look into the viewer's state, for its live state panel
// (web/page/panel.js): the working modelview matrix, the objects' own
// matrices, the trackball's rotation and composition count, and the
// projection's field of view and zoom. Built into the web build only, which
// exports viewer_state from the module (web/CMakeLists.txt).
//
// The numbers, their order and their formats are those of state.def, which
// the page's panel is built from too; collect() gives each its value.
// Every number goes out as the text its format makes of it (%g, the text
// the console's matrix dump prints), so the page shows exactly those digits.
#include "../../src/scene/scene.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Each number's index in the accessor's line: a matrix's name is the index
// of its element 0, a number's its own.
enum Number : int {
#define STATE_MATRIX(group, format) group, group##_last = (group) + 15,
#define STATE_NUMBER(name, group, element, heading, format) name,
#include "state.def"
    NUMBERS
};

// Each number's printf format.
struct Format {
    const char* text[NUMBERS];
};

constexpr Format formats()
{
    Format f{};
    int n = 0;
#define STATE_MATRIX(group, format)                                                                                    \
    for (int k = 0; k < 16; k++) {                                                                                     \
        f.text[n++] = format;                                                                                          \
    }
#define STATE_NUMBER(name, group, element, heading, format) f.text[n++] = format;
#include "state.def"
    return f;
}

constexpr Format FORMATS = formats();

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

void copy_matrix(double* values, const float* m)
{
    for (int k = 0; k < 16; k++) {
        values[k] = m[k];
    }
}

void collect(double values[NUMBERS])
{
    Matrix4 modelview_matrix;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview_matrix);
    copy_matrix(values + modelview, modelview_matrix);
    copy_matrix(values + square, scene.quad_matrix);
    copy_matrix(values + triangle, scene.triangle_matrix);

    const Quaternion& q = scene.current_rotation;  // x, y, z, w
    values[rotation_w] = q[3];
    values[rotation_x] = q[0];
    values[rotation_y] = q[1];
    values[rotation_z] = q[2];
    // The rotation a quaternion of any length stands for: the angle from
    // the ratio of its vector part to its scalar part.
    const double sine = std::sqrt(static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                                  static_cast<double>(q[2]) * q[2]);
    values[turn_angle] = 2.0 * std::atan2(sine, static_cast<double>(q[3])) * DEGREES_PER_RADIAN;
    values[turn_axis_x] = sine > 0.0 ? q[0] / sine : 0.0;
    values[turn_axis_y] = sine > 0.0 ? q[1] / sine : 0.0;
    values[turn_axis_z] = sine > 0.0 ? q[2] / sine : 0.0;

    values[compositions] = composition_count();
    values[field_of_view] = 45.0 / scene.zoom_factor;  // as load_projection computes it
    values[zoom] = scene.zoom_factor;
}

}  // namespace

// One line of the numbers of state.def, in its order, separated by spaces.
// A number collect() gives no value is NaN, and shows as such.
extern "C" const char* viewer_state()
{
    double values[NUMBERS];
    for (double& value : values) {
        value = NAN;
    }
    collect(values);
    char* out = state_text;
    for (int i = 0; i < NUMBERS; i++) {
        // -0 and 0 have texts of their own; a NaN is formatted every time.
        const bool same = values[i] == last_values[i] && std::signbit(values[i]) == std::signbit(last_values[i]);
        if (!formatted || !same) {
            std::snprintf(last_texts[i], TEXT_SIZE, FORMATS.text[i], values[i]);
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
