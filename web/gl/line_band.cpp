// GL's rule for the pixels of an aliased line, as Mesa's rasteriser applies
// it, worked out in window coordinates: the band of pixels a line of a
// given width fills. gl.cpp draws each line as the two triangles of its band.
#include "line_band.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

bool at_or_above_zero(float x)
{
    return x >= 0.0f;
}

// The sides of a band along a row or a column of pixels, moved to the pixel
// edges around the pixels Mesa fills: it places them to 1/256 pixel and
// fills a pixel whose centre lies on the band's bottom side (window y down)
// or left side, but not on the top or right one. A rasteriser with coarser
// sub-pixel steps could otherwise round a side that passes within a few
// hundredths of a pixel centre onto it, and fill the next row instead.
void settle_edges(float low[2], float high[2], bool left_inclusive)
{
    const auto snap = [](float v) { return std::round((v - 0.5f) * 256.0f) / 256.0f; };  // from pixel centres
    const float first = left_inclusive ? std::ceil(snap(low[0])) : std::floor(snap(low[0])) + 1.0f;
    const float last = left_inclusive ? std::ceil(snap(high[0])) - 1.0f : std::floor(snap(high[0]));
    low[0] = low[1] = first;
    high[0] = high[1] = last + 1.0f;
}

}  // namespace

// The band of pixels Mesa's rasteriser fills for an aliased line of the
// given width between two points in window coordinates (y down, as it works
// on a window): whole pixels across the minor axis, and along the major
// axis the pixels whose diamond the line leaves, by GL's diamond-exit rule,
// so that the first end's pixel is usually drawn and the last end's not.
// Writes the band's corners in order; false for a line of no length.
bool line_band(const float* v1, const float* v2, float width, float corners[4][2])
{
    float dx = v1[0] - v2[0];
    float dy = v1[1] - v2[1];
    if (dx * dx + dy * dy == 0.0f) {
        return false;
    }
    const float half = 0.5f * std::round(width);
    float x_offset = 0.0f;
    float y_offset = 0.0f;
    float x_offset_end = 0.0f;
    float y_offset_end = 0.0f;
    // Where each end lies from the centre of its pixel.
    const float x1diff = v1[0] - std::floor(v1[0]) - 0.5f;
    const float y1diff = v1[1] - std::floor(v1[1]) - 0.5f;
    const float x2diff = v2[0] - std::floor(v2[0]) - 0.5f;
    float y2diff = v2[1] - std::floor(v2[1]) - 0.5f;
    const auto fraction = [](float f) { return f - std::floor(f); };
    bool draw_start = false;
    bool draw_end = false;

    if (std::fabs(dx) >= std::fabs(dy)) {
        const float dydx = dy / dx;
        if (y2diff == -0.5f && dy < 0.0f) {
            y2diff = 0.5f;
        }
        // Does the line leave the diamond of its first end's pixel, and of
        // its last end's? Where the answer is not plain, where it crosses
        // the pixel's side tells.
        const auto crosses = [&](const float* v, float diff) {
            const float crossing = fraction(v[1]) + diff * dydx;
            return crossing < 1.0f && crossing > 0.0f;
        };
        draw_start = std::fabs(x1diff) + std::fabs(y1diff) < 0.5f ||
                     (at_or_above_zero(x1diff) != at_or_above_zero(-dx) &&
                      (at_or_above_zero(-y1diff) != at_or_above_zero(dy) || crosses(v1, x1diff)));
        draw_end = std::fabs(x2diff) + std::fabs(y2diff) >= 0.5f && at_or_above_zero(x2diff) == at_or_above_zero(-dx) &&
                   (at_or_above_zero(-y2diff) == at_or_above_zero(dy) || crosses(v2, x2diff));
        const bool will_draw_start = at_or_above_zero(-x1diff) != at_or_above_zero(dx);
        const bool will_draw_end = at_or_above_zero(x2diff) == at_or_above_zero(-dx) || x2diff == 0.0f;
        if (dx < 0.0f) {
            std::swap(v1, v2);  // left to right
            if (will_draw_start != draw_start) {
                x_offset_end = -x1diff - 0.5f;
                y_offset_end = x_offset_end * dydx;
            }
            if (will_draw_end != draw_end) {
                x_offset = -x2diff - 0.5f;
                y_offset = x_offset * dydx;
            }
        } else {
            if (will_draw_start != draw_start) {
                x_offset = -x1diff + 0.5f;
                y_offset = x_offset * dydx;
            }
            if (will_draw_end != draw_end) {
                x_offset_end = -x2diff + 0.5f;
                y_offset_end = x_offset_end * dydx;
            }
        }
        const float start[2] = {v1[0] + x_offset, v1[1] + y_offset};
        const float finish[2] = {v2[0] + x_offset_end, v2[1] + y_offset_end};
        float low[2] = {start[1] - half, finish[1] - half};
        float high[2] = {start[1] + half, finish[1] + half};
        if (dy == 0.0f) {
            settle_edges(low, high, false);
        }
        const float band[4][2] = {{start[0], low[0]}, {finish[0], low[1]}, {finish[0], high[1]}, {start[0], high[0]}};
        std::memcpy(corners, band, sizeof band);
        return true;
    }

    float x2diff_y = x2diff;
    const float dxdy = dx / dy;
    if (x2diff_y == -0.5f && dx < 0.0f) {
        x2diff_y = 0.5f;
    }
    y2diff = v2[1] - std::floor(v2[1]) - 0.5f;
    draw_start =
        std::fabs(x1diff) + std::fabs(y1diff) < 0.5f || (at_or_above_zero(-y1diff) != at_or_above_zero(dy) &&
                                                         (at_or_above_zero(x1diff) != at_or_above_zero(-dx) || [&] {
                                                             const float crossing = fraction(v1[0]) + y1diff * dxdy;
                                                             return crossing < 1.0f && crossing > 0.0f;
                                                         }()));
    draw_end = std::fabs(x2diff_y) + std::fabs(y2diff) >= 0.5f && at_or_above_zero(-y2diff) == at_or_above_zero(dy) &&
               (at_or_above_zero(x2diff_y) == at_or_above_zero(-dx) || [&] {
                   const float crossing = fraction(v2[0]) + y2diff * dxdy;
                   return crossing < 1.0f && crossing >= 0.0f;  // here 0 counts
               }());
    const bool will_draw_start = at_or_above_zero(y1diff) == at_or_above_zero(dy);
    const bool will_draw_end = at_or_above_zero(-y2diff) == at_or_above_zero(dy) || y2diff == 0.0f;
    if (dy > 0.0f) {
        std::swap(v1, v2);  // bottom to top
        if (will_draw_start != draw_start) {
            y_offset_end = -y1diff + 0.5f;
            x_offset_end = y_offset_end * dxdy;
        }
        if (will_draw_end != draw_end) {
            y_offset = -y2diff + 0.5f;
            x_offset = y_offset * dxdy;
        }
    } else {
        if (will_draw_start != draw_start) {
            y_offset = -y1diff - 0.5f;
            x_offset = y_offset * dxdy;
        }
        if (will_draw_end != draw_end) {
            y_offset_end = -y2diff - 0.5f;
            x_offset_end = y_offset_end * dxdy;
        }
    }
    const float start[2] = {v1[0] + x_offset, v1[1] + y_offset};
    const float finish[2] = {v2[0] + x_offset_end, v2[1] + y_offset_end};
    float low[2] = {start[0] - half, finish[0] - half};
    float high[2] = {start[0] + half, finish[0] + half};
    if (dx == 0.0f) {
        settle_edges(low, high, true);
    }
    const float band[4][2] = {{low[0], start[1]}, {low[1], finish[1]}, {high[1], finish[1]}, {high[0], start[1]}};
    std::memcpy(corners, band, sizeof band);
    return true;
}
