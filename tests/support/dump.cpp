// Reading and writing the viewer's console matrix dumps.
#include "dump.h"

#include <cstdio>
#include <cstdlib>

namespace viewer_test {

// Converts between sixteen matrix values and the printed text, in which each value is followed by
// its index in brackets. Parsing walks one pointer through the text, and formatting builds the
// same layout from indices 4 * i + j.
bool parse_dump(const std::string& text, float m[16])
{
    const char* p = text.c_str();
    for (int k = 0; k < 16; k++) {
        char* end = nullptr;
        m[k] = std::strtof(p, &end);
        if (end == p || *end != '(') {
            return false;
        }
        // The next strtof skips the tabs and line breaks left after the bracket. Text after entry
        // 15 is never looked at, and a failure leaves the earlier entries of m already
        // overwritten.
        p = end + 1;
        if (std::strtol(p, &end, 10) != k || *end != ')') {
            return false;
        }
        p = end + 1;
    }
    return true;
}

std::string format_dump(const float m[16])
{
    std::string out;
    char buffer[64];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            std::snprintf(buffer, sizeof buffer, "%g(%d)\t\t", m[4 * i + j], 4 * i + j);
            out += buffer;
        }
        out += "\n";
    }
    return out + "\n";
}

std::string format_translation(float x, float y, float z)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "x = %g, y = %g, z = %g\n", x, y, z);
    return buffer;
}

}  // namespace viewer_test
