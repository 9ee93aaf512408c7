// The web page's one look into the viewer's state, for its live state panel
// (web/page/panel.js): the working modelview matrix, the objects' own
// matrices, the trackball's rotation and composition count, and the
// projection's field of view and zoom. Built into the web build only.
//
// Every number goes out as the text printf's %g makes of it, the text the
// console's matrix dump prints, so the page shows exactly those digits.
#include "../../src/scene/scene.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

namespace {

// 59 numbers of at most 13 characters ("-1.23457e-05" and a space), and
// room to spare.
char state_text[1024];

struct Writer {
    char* at = state_text;
    char* end = state_text + sizeof state_text;

    void number(double value)
    {
        const int length = std::snprintf(at, static_cast<size_t>(end - at), at == state_text ? "%g" : " %g", value);
        if (length > 0 && length < end - at) {
            at += length;
        }
    }

    void matrix(const Matrix4 m)
    {
        for (int k = 0; k < 16; k++) {
            number(m[k]);
        }
    }
};

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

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
    Writer out;
    Matrix4 modelview;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    out.matrix(modelview);
    out.matrix(scene.quad_matrix);
    out.matrix(scene.triangle_matrix);

    const Quaternion& q = scene.current_rotation;  // x, y, z, w
    out.number(q[3]);
    out.number(q[0]);
    out.number(q[1]);
    out.number(q[2]);
    // The rotation a quaternion of any length stands for: the angle from
    // the ratio of its vector part to its scalar part.
    const double sine = std::sqrt(static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                                  static_cast<double>(q[2]) * q[2]);
    out.number(2.0 * std::atan2(sine, static_cast<double>(q[3])) * DEGREES_PER_RADIAN);
    for (int i = 0; i < 3; i++) {
        out.number(sine > 0.0 ? q[i] / sine : 0.0);
    }

    out.number(composition_count());
    out.number(45.0 / scene.zoom_factor);  // as load_projection computes it
    out.number(scene.zoom_factor);
    return state_text;
}
