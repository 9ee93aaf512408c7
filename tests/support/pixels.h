// Where scene points land in the window, and what colour is there.
#ifndef TRANSFORM_VIEWER_TEST_PIXELS_H
#define TRANSFORM_VIEWER_TEST_PIXELS_H

#include "xharness.h"

namespace viewer_test {

struct Point {
    double x;
    double y;
};

// Window pixel (origin top left) of the eye-space point (x, y, z) under the
// viewer's projection: vertical field of view fovy degrees, width x height.
Point project_eye_point(double x, double y, double z, double fovy = 45.0, int width = 640, int height = 480);

// The same for a scene point seen from the start-up view, the base view
// translation (0, -1, -8) with no rotation.
Point project_scene_point(double x, double y, double z, double fovy = 45.0);

struct Rgb {
    int r;
    int g;
    int b;
};

constexpr Rgb BLACK = {0, 0, 0};
constexpr Rgb WHITE = {255, 255, 255};
constexpr Rgb SQUARE_COLOUR = {128, 128, 255};  // (0.5, 0.5, 1.0)
constexpr Rgb RED = {255, 0, 0};
constexpr Rgb GREEN = {0, 255, 0};
constexpr Rgb BLUE = {0, 0, 255};

Rgb pixel(const xharness::Image& image, int x, int y);
bool near_colour(Rgb actual, Rgb expected, int tolerance = 2);
// Pixels of the colour in the rectangle [x0, x1) x [y0, y1), clipped to the image.
int count_colour(const xharness::Image& image, Rgb colour, int x0 = 0, int y0 = 0, int x1 = 1 << 20, int y1 = 1 << 20);

}  // namespace viewer_test

#endif
