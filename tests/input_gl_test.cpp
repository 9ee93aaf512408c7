// The input handlers on a real Mesa context, called in-process.
#include "dump.h"
#include "gl_context.h"
#include "input.h"

namespace viewer_test {
namespace {

using Input = SceneTest;

TEST_F(Input, Placeholder)
{
    EXPECT_EQ(modelview_depth(), 2);
}

}  // namespace
}  // namespace viewer_test
