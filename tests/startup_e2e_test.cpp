// The built program at start-up on its own X server: its console bytes, its
// window and the pixels of its first frame.
#include "pixels.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace viewer_test {
namespace {

TEST(StartUp, PrintsExactlyTheBaseViewDumpThenQuitsCleanly)
{
    ViewerSession viewer;
    viewer.wait_idle();  // anything more would have come by now
    EXPECT_EQ(viewer.viewer().stdout_text(), STARTUP_DUMP);
    EXPECT_EQ(viewer.quit(), 0);
    EXPECT_EQ(viewer.viewer().stdout_text(), STARTUP_DUMP);  // Escape prints nothing
}

TEST(StartUp, WindowHasItsSizeAndTitle)
{
    ViewerSession viewer;
    int width;
    int height;
    viewer.x().window_size(viewer.window(), width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    int x;
    int y;
    viewer.x().window_origin(viewer.window(), x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(viewer.x().window_title(viewer.window()), WINDOW_TITLE);
}

TEST(StartUp, CommandLineGoesToGlut)
{
    // GLUT's -display wins over a DISPLAY that leads nowhere.
    xharness::XvfbServer server;
    xharness::ChildProcess viewer({VIEWER_PATH, "-display", server.display()}, {"DISPLAY=:nowhere"});
    xharness::XSession x(server.display());
    xharness::Patience patience;
    patience.workers = {viewer.pid(), server.pid()};
    xharness::Window window = 0;
    const xharness::Waited shown = x.wait_for_window(WINDOW_TITLE, patience, &window);
    ASSERT_TRUE(shown) << "no window " << shown.describe() << "; stderr: " << viewer.stderr_text();
    const xharness::Waited dumped = viewer.read_stdout_until_size(STARTUP_DUMP.size(), patience);
    EXPECT_TRUE(dumped) << "no start-up dump " << dumped.describe();
    EXPECT_EQ(viewer.stdout_text(), STARTUP_DUMP);
}

class FirstFrame : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        ViewerSession viewer;
        image = new xharness::Image(viewer.frame());
    }
    static void TearDownTestSuite() { delete image; }

    static Rgb at(Point p)
    {
        return pixel(*image, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    }

    static xharness::Image* image;
};

xharness::Image* FirstFrame::image = nullptr;

TEST_F(FirstFrame, BackgroundIsBlackAboveTheHorizon)
{
    EXPECT_TRUE(near_colour(pixel(*image, 5, 5), BLACK));
    EXPECT_TRUE(near_colour(pixel(*image, 634, 100), BLACK));
    // Nothing but the two objects and their axes above the far edge of
    // the floor: the grid is drawn where it belongs.
    const int horizon = static_cast<int>(project_scene_point(0, 0, -30).y);
    EXPECT_EQ(count_colour(*image, WHITE, 0, 0, 640, horizon - 2), 0);
}

TEST_F(FirstFrame, SquareIsFilledWithItsColour)
{
    // Sample away from the axes, which cross the square's centre.
    for (const Point p :
         {project_scene_point(-2.0, 1.6, 0), project_scene_point(-1.1, 0.4, 0), project_scene_point(-2.3, 0.2, 0)}) {
        const Rgb c = at(p);
        EXPECT_TRUE(near_colour(c, SQUARE_COLOUR)) << p.x << "," << p.y << " is " << c.r << " " << c.g << " " << c.b;
    }
    // Its edges land where the projection puts them.
    const Point left = project_scene_point(-2.5, 1.5, 0);
    EXPECT_TRUE(near_colour(at({left.x + 2, left.y}), SQUARE_COLOUR));
    EXPECT_TRUE(near_colour(at({left.x - 3, left.y}), BLACK));
}

TEST_F(FirstFrame, TriangleCornersCarryRedGreenAndBlue)
{
    struct Corner {
        double x, y;
        int channel;  // 0 red, 1 green, 2 blue
    } corners[] = {{1.5, 1.85, 0}, {0.65, 0.1, 1}, {2.35, 0.1, 2}};
    for (const Corner& c : corners) {
        const Rgb p = at(project_scene_point(c.x, c.y, 0));
        const int channels[3] = {p.r, p.g, p.b};
        EXPECT_GT(channels[c.channel], 180) << "corner " << c.channel;
        for (int other = 0; other < 3; other++) {
            if (other != c.channel) {
                EXPECT_LT(channels[other], 75) << "corner " << c.channel << " channel " << other;
            }
        }
    }
}

TEST_F(FirstFrame, WhiteGridLiesBelowTheHorizon)
{
    // The grid line x = 0 runs from the far edge towards the viewer, and
    // the line z = 0 crosses the whole window under the objects.
    const Point near_end = project_scene_point(0, 0, 4);
    EXPECT_GT(count_colour(*image, WHITE, static_cast<int>(near_end.x) - 1, static_cast<int>(near_end.y) - 20,
                           static_cast<int>(near_end.x) + 2, static_cast<int>(near_end.y)),
              10);
    const int row = static_cast<int>(std::lround(project_scene_point(0, 0, 0).y));
    EXPECT_GT(count_colour(*image, WHITE, 0, row - 1, 640, row + 2), 300);
}

TEST_F(FirstFrame, LocalAxesAreThickRedGreenAndBlue)
{
    // Square's axes from its centre (-1.5, 1, 0): red along +x, between the
    // square's edge and the axis end; green above the square; blue towards
    // the viewer over the square.
    const Point red = project_scene_point(-0.25, 1, 0);
    const Point green = project_scene_point(-1.5, 2.25, 0);
    const Point blue = project_scene_point(-1.5, 1, 0.75);
    const auto thickness = [](Point p, Rgb colour, bool vertical_line) {
        const int x = static_cast<int>(std::lround(p.x));
        const int y = static_cast<int>(std::lround(p.y));
        return vertical_line ? count_colour(*image, colour, x - 6, y, x + 7, y + 1)
                             : count_colour(*image, colour, x, y - 6, x + 1, y + 7);
    };
    EXPECT_EQ(thickness(red, RED, false), 5);
    EXPECT_EQ(thickness(green, GREEN, true), 5);
    EXPECT_EQ(thickness(blue, BLUE, false), 5);
}

}  // namespace
}  // namespace viewer_test
