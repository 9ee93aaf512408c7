// GL's rule for the pixels of an aliased line, as Mesa's rasteriser applies
// it, worked out in window coordinates: the band of pixels a line of a
// given width fills. gl.cpp draws each line as the two triangles of its band.
//
// The rule is written once over the line's major axis (the one it walks
// along) and its minor axis (the one its width spans). Its tests are not
// all mirror images between x-major and y-major lines; each place where the
// two differ is a named choice below, so that both kinds fill the pixels
// Mesa fills:
//  - A line as steep as it is wide walks along x (walks_along_x).
//  - The diamond tests are stated with y up, as in GL's window, while the
//    band is worked out with y down (Axis::up).
//  - An end exactly on its pixel's low edge across the line is moved to the
//    high edge in window-down terms for both axes (snap_minor_end).
//  - The last end's crossing test counts a crossing on the pixel's edge for
//    y-major lines only (edge_crossing_counts).
//  - The sides of a row or column (settle_edges) keep the pixel centres on
//    the left or bottom side, as GL's window counts them.
#include "line_band.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

bool at_or_above_zero(float x)
{
    return x >= 0.0f;
}

// One axis of the window as the rule reads it. Coordinates stay as the band
// has them (y down); `up` turns them into GL's (y up) where a test is
// stated that way: +1 for x, -1 for y.
struct Axis {
    int index;
    float up;
};

constexpr Axis X_AXIS = {0, 1.0f};
constexpr Axis Y_AXIS = {1, -1.0f};

// A line with its ends and where each lies from the centre of its pixel,
// read along its major and minor axes.
struct Line {
    const float* v1;
    const float* v2;
    Axis major;
    Axis minor;
    float d[2];      // v1 - v2, x and y
    float diff1[2];  // v1 from its pixel's centre, x and y (-0.5 to 0.5)
    float diff2[2];  // the same for v2
    float slope;     // minor over major

    // Does an end `diff` off its pixel's centre along `axis` lie before
    // that centre as the line runs from v1 to v2, with y up? An end on the
    // centre counts as before when the line runs towards lower coordinates.
    bool leaves(const Axis& axis, float diff) const
    {
        return at_or_above_zero(axis.up * diff) != at_or_above_zero(-(axis.up * d[axis.index]));
    }

    // Where the line crosses the edge of the pixel of the end `v`, `diff`
    // from its centre along the major axis: across the minor axis, 0 to 1
    // within the pixel.
    float crossing(const float* v, float diff) const
    {
        const float across = v[minor.index];
        return across - std::floor(across) + diff * slope;
    }
};

// A diagonal (as wide as it is tall, in window pixels) walks along x.
bool walks_along_x(float wide, float tall)
{
    return wide >= tall;
}

// The last end's offset across the line is moved from -0.5 (on its pixel's
// low edge, window coordinates) to 0.5 when the line runs towards higher
// coordinates across: Mesa takes that end as lying in the pixel the line
// comes from.
// Stated in window-down terms for both axes, so with y up the two kinds of
// line take opposite edges.
void snap_minor_end(Line& line)
{
    const int m = line.minor.index;
    if (line.diff2[m] == -0.5f && line.d[m] < 0.0f) {
        line.diff2[m] = 0.5f;
    }
}

// Does the line leave the diamond of its first end's pixel (GL's
// diamond-exit rule draws the pixel then)? From an end inside the diamond
// it does; from outside, the end must lie before the centre on the major
// axis, and on the minor axis too unless the line crosses the pixel's edge
// within the pixel.
bool first_diamond_left(const Line& line)
{
    const float* diff = line.diff1;
    const float crossing = line.crossing(line.v1, diff[line.major.index]);
    return std::fabs(diff[0]) + std::fabs(diff[1]) < 0.5f ||
           (line.leaves(line.major, diff[line.major.index]) &&
            (line.leaves(line.minor, diff[line.minor.index]) || (crossing < 1.0f && crossing > 0.0f)));
}

// Whether a crossing exactly on the pixel's edge (0) counts as within it,
// for the last end: for y-major lines only.
bool edge_crossing_counts(const Line& line)
{
    return line.major.index == Y_AXIS.index;
}

// Does the line leave the diamond of its last end's pixel, passing through
// it to end outside it? The mirror of first_diamond_left, but for a
// crossing on the pixel's edge (edge_crossing_counts).
bool last_diamond_left(const Line& line)
{
    const float* diff = line.diff2;
    const float crossing = line.crossing(line.v2, diff[line.major.index]);
    const bool crosses_within =
        crossing < 1.0f && (crossing > 0.0f || (edge_crossing_counts(line) && crossing == 0.0f));
    return std::fabs(diff[0]) + std::fabs(diff[1]) >= 0.5f && !line.leaves(line.major, diff[line.major.index]) &&
           (!line.leaves(line.minor, diff[line.minor.index]) || crosses_within);
}

// What a plain walk along the major axis fills at each end, before the
// diamond rule: the first end's pixel when the line passes its centre (on
// the centre, only when it runs towards higher coordinates with y up), the
// last end's when the line reaches its centre.
bool walk_fills_first(const Line& line)
{
    const Axis& major = line.major;
    return at_or_above_zero(-(major.up * line.diff1[major.index])) != at_or_above_zero(major.up * line.d[major.index]);
}

bool walk_fills_last(const Line& line)
{
    const float diff = line.diff2[line.major.index];
    return !line.leaves(line.major, diff) || diff == 0.0f;
}

// The sides of a band along a row or a column of pixels, moved to the pixel
// edges around the pixels Mesa fills: it places them to 1/256 pixel and
// fills a pixel whose centre lies on the band's left or bottom side (with y
// up, as GL's window), but not on the right or top one. A rasteriser with
// coarser sub-pixel steps could otherwise round a side that passes within a
// few hundredths of a pixel centre onto it, and fill the next row instead.
// `low_side_inclusive`: whether the side at lower window coordinates (y
// down) is the one that keeps its centres.
void settle_edges(float low[2], float high[2], bool low_side_inclusive)
{
    const auto snap = [](float v) { return std::round((v - 0.5f) * 256.0f) / 256.0f; };  // from pixel centres
    const float first = low_side_inclusive ? std::ceil(snap(low[0])) : std::floor(snap(low[0])) + 1.0f;
    const float last = low_side_inclusive ? std::ceil(snap(high[0])) - 1.0f : std::floor(snap(high[0]));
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
    Line line{};
    line.d[0] = v1[0] - v2[0];
    line.d[1] = v1[1] - v2[1];
    if (line.d[0] * line.d[0] + line.d[1] * line.d[1] == 0.0f) {
        return false;
    }
    const float wide = std::fabs(line.d[0]);
    const float tall = std::fabs(line.d[1]);
    const bool x_major = walks_along_x(wide, tall);
    line.major = x_major ? X_AXIS : Y_AXIS;
    line.minor = x_major ? Y_AXIS : X_AXIS;
    const int major = line.major.index;
    const int minor = line.minor.index;
    line.v1 = v1;
    line.v2 = v2;
    for (int k = 0; k < 2; k++) {
        line.diff1[k] = v1[k] - std::floor(v1[k]) - 0.5f;
        line.diff2[k] = v2[k] - std::floor(v2[k]) - 0.5f;
    }
    line.slope = line.d[minor] / line.d[major];
    snap_minor_end(line);

    // Where the diamond rule and the plain walk disagree about an end's
    // pixel, that end moves along the line to the edge of its pixel towards
    // the band's start, so that the band takes in the first end's pixel or
    // leaves out the last end's.
    const bool draw_first = first_diamond_left(line);
    const bool draw_last = last_diamond_left(line);
    // The band starts at whichever end has the higher coordinate along the
    // major axis, with y up: v2 when `reversed`.
    const bool reversed = line.major.up * line.d[major] < 0.0f;
    const float step = (reversed ? -0.5f : 0.5f) * line.major.up;
    float offset1[2] = {0.0f, 0.0f};  // moves v1
    float offset2[2] = {0.0f, 0.0f};  // moves v2
    if (walk_fills_first(line) != draw_first) {
        offset1[major] = -line.diff1[major] + step;
        offset1[minor] = offset1[major] * line.slope;
    }
    if (walk_fills_last(line) != draw_last) {
        offset2[major] = -line.diff2[major] + step;
        offset2[minor] = offset2[major] * line.slope;
    }
    const float* from = v1;
    const float* to = v2;
    const float* from_offset = offset1;
    const float* to_offset = offset2;
    if (reversed) {
        std::swap(from, to);
        std::swap(from_offset, to_offset);
    }
    const float start[2] = {from[0] + from_offset[0], from[1] + from_offset[1]};
    const float finish[2] = {to[0] + to_offset[0], to[1] + to_offset[1]};

    // Across the minor axis: whole pixels, half the width either side.
    const float half = 0.5f * std::round(width);
    float low[2] = {start[minor] - half, finish[minor] - half};
    float high[2] = {start[minor] + half, finish[minor] + half};
    if (line.d[minor] == 0.0f) {
        settle_edges(low, high, line.minor.up > 0.0f);
    }
    float band[4][2];
    const float along[4] = {start[major], finish[major], finish[major], start[major]};
    const float across[4] = {low[0], low[1], high[1], high[0]};
    for (int i = 0; i < 4; i++) {
        band[i][major] = along[i];
        band[i][minor] = across[i];
    }
    std::memcpy(corners, band, sizeof band);
    return true;
}
