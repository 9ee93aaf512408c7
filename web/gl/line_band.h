// The band of pixels GL fills for an aliased line, in window coordinates.
#ifndef TRANSFORM_VIEWER_WEB_LINE_BAND_H
#define TRANSFORM_VIEWER_WEB_LINE_BAND_H

// The band of pixels Mesa's rasteriser fills for an aliased line of `width`
// pixels between two points in window coordinates (y down): its corners in
// order. False for a line of no length.
bool line_band(const float* v1, const float* v2, float width, float corners[4][2]);

#endif
