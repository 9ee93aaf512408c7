// The built program at start-up, on its own X server: console bytes, the
// window, and the pixels of the first frame.
#include "viewer_session.h"

#include <gtest/gtest.h>

namespace viewer_test {
namespace {

TEST(StartUp, PrintsTheBaseViewDump)
{
    ViewerSession viewer;
    EXPECT_EQ(viewer.viewer().stdout_text(), STARTUP_DUMP);
    EXPECT_EQ(viewer.quit(), 0);
}

}  // namespace
}  // namespace viewer_test
