// Where scene points land in the window, and what colour is there.
#include "pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace viewer_test {

// Predicts where geometry lands in a 640 x 480 style window and samples the captured image there.
// Scene points are shifted into eye space by the start-up view, divided by -z and mapped to pixels
// with y pointing down, so z must be negative in eye space. Scene point (-1.5, 1, 0) becomes eye
// point (-1.5, 0, -8) and lands near (211, 240). Colour counting compares every pixel through the
// same per-channel tolerance.
Point project_eye_point(double x, double y, double z, double fovy, int width, int height)
{
    const double f = 1.0 / std::tan(fovy * M_PI / 360.0);
    const double aspect = static_cast<double>(width) / height;
    const double ndc_x = f / aspect * x / -z;
    const double ndc_y = f * y / -z;
    return {(ndc_x + 1.0) * width / 2.0, (1.0 - ndc_y) * height / 2.0};
}

Point project_scene_point(double x, double y, double z, double fovy)
{
    return project_eye_point(x, y - 1.0, z - 8.0, fovy);
}

Rgb pixel(const xharness::Image& image, int x, int y)
{
    const uint8_t* p = image.at(x, y);
    return {p[0], p[1], p[2]};
}

bool near_colour(Rgb actual, Rgb expected, int tolerance)
{
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}

int count_colour(const xharness::Image& image, Rgb colour, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); y++) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); x++) {
            if (near_colour(pixel(image, x, y), colour)) {
                count++;
            }
        }
    }
    return count;
}

}  // namespace viewer_test
