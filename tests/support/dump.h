// Reading and writing the viewer's console matrix dumps.
#ifndef TRANSFORM_VIEWER_TEST_DUMP_H
#define TRANSFORM_VIEWER_TEST_DUMP_H

#include <string>

namespace viewer_test {

// Parses "v(k)\t\t" x 16 with line breaks; false unless all 16 are there
// with their indices in order.
bool parse_dump(const std::string& text, float m[16]);

// The bytes the viewer prints for m.
std::string format_dump(const float m[16]);

// The bytes of one translation readout.
std::string format_translation(float x, float y, float z);

}  // namespace viewer_test

#endif
