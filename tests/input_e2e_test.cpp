// The built program driven by real X input through XTEST: the arrow-key
// camera, the trackball drag, the object keys, the zoom and the wireframe.
#include "dump.h"
#include "pixels.h"
#include "trackball.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace viewer_test {
namespace {

const float BASE_VIEW[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, -8, 1};
const double ONE_DEGREE = M_PI / 180.0;

// Arrow key messages, ISO-8859-1.
std::string pressed(const std::string& arrow)
{
    return "Fl\xe8"
           "che " +
           arrow +
           " enfonc\xe9"
           "e\n";
}

std::string released(const std::string& arrow)
{
    return "Fl\xe8"
           "che " +
           arrow +
           " rel\xe2"
           "ch\xe9"
           "e\n";
}

// --- Arrow keys, from start-up, with every modifier combination ------------

struct ArrowCase {
    const char* name;
    std::vector<std::string> modifiers;
    const char* keysym;
    const char* arrow;  // the word in the messages
    bool prints_translation;
    float x, y, z;  // the translation printed
};

class ArrowKey : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowKey, PrintsItsMessagesAndTranslation)
{
    const ArrowCase& c = GetParam();
    ViewerSession viewer;
    viewer.chord(c.modifiers, c.keysym);
    std::string expected = pressed(c.arrow);
    if (c.prints_translation) {
        expected += format_translation(c.x, c.y, c.z);
    }
    expected += released(c.arrow);
    EXPECT_EQ(viewer.expect_output(expected), expected);
}

const float S1 = static_cast<float>(8.0 * std::sin(ONE_DEGREE));
const float C1 = static_cast<float>(-8.0 * std::cos(ONE_DEGREE));

// Plain Up and Down step the camera along the line of sight; plain Left and
// Right turn it about the eye, which moves the scene's origin sideways. From
// start-up (no rotation) Shift+Up and Shift+Down give the same translation,
// and Shift+Left and Shift+Right print no translation at all. Ctrl, alone or
// with Shift, leaves a plain arrow.
INSTANTIATE_TEST_SUITE_P(
    FromStartUp, ArrowKey,
    ::testing::Values(ArrowCase{"Up", {}, "Up", "haut", true, 0, -1, -7},
                      ArrowCase{"Down", {}, "Down", "bas", true, 0, -1, -9},
                      ArrowCase{"Left", {}, "Left", "gauche", true, S1, -1, C1},
                      ArrowCase{"Right", {}, "Right", "droite", true, -S1, -1, C1},
                      ArrowCase{"ShiftUp", {"Shift_L"}, "Up", "haut", true, 0, -1, -7},
                      ArrowCase{"ShiftDown", {"Shift_L"}, "Down", "bas", true, 0, -1, -9},
                      ArrowCase{"ShiftLeft", {"Shift_L"}, "Left", "gauche", false, 0, 0, 0},
                      ArrowCase{"ShiftRight", {"Shift_L"}, "Right", "droite", false, 0, 0, 0},
                      ArrowCase{"CtrlUp", {"Control_L"}, "Up", "haut", true, 0, -1, -7},
                      ArrowCase{"CtrlRight", {"Control_L"}, "Right", "droite", true, -S1, -1, C1},
                      ArrowCase{"ShiftCtrlLeft", {"Shift_L", "Control_L"}, "Left", "gauche", true, S1, -1, C1},
                      ArrowCase{"ShiftCtrlDown", {"Shift_L", "Control_L"}, "Down", "bas", true, 0, -1, -9}),
    [](const ::testing::TestParamInfo<ArrowCase>& info) { return info.param.name; });

TEST(ArrowKeys, MovesAccumulateAndOtherSpecialKeysStaySilent)
{
    ViewerSession viewer;
    viewer.x().key("Up");
    viewer.x().key("Up");
    viewer.x().key("Down");
    // Special keys that are not arrows: no message, no move.
    viewer.x().key("F1");
    viewer.x().key("Home");
    viewer.x().key("Page_Up");
    const std::string expected = pressed("haut") + format_translation(0, -1, -7) + released("haut") + pressed("haut") +
                                 format_translation(0, -1, -6) + released("haut") + pressed("bas") +
                                 format_translation(0, -1, -7) + released("bas");
    EXPECT_EQ(viewer.expect_output(expected), expected);
}

TEST(ArrowKeys, ReleaseIsAnnouncedWhateverModifiersAreHeld)
{
    ViewerSession viewer;
    viewer.x().key_down("Left");
    viewer.x().key_down("Shift_L");
    viewer.x().key_down("Control_L");
    viewer.x().key_up("Left");
    viewer.x().key_up("Control_L");
    viewer.x().key_up("Shift_L");
    const std::string expected = pressed("gauche") + format_translation(S1, -1, C1) + released("gauche");
    EXPECT_EQ(viewer.expect_output(expected), expected);
}

// --- The trackball drag ----------------------------------------------------

// Composes the rotations of a drag along `path` in a window of this size
// onto `current`, by the trackball module, as the viewer must.
void compose_drag(const std::vector<std::pair<int, int>>& path, int w, int h, Quaternion current)
{
    Quaternion step;
    drag_rotation(step, 0, 0, 0, 0);
    for (size_t i = 1; i < path.size(); i++) {
        const auto map_x = [w](int x) { return static_cast<float>((2.0 * x - w) / w); };
        const auto map_y = [h](int y) { return static_cast<float>((h - 2.0 * y) / h); };
        drag_rotation(step, map_x(path[i - 1].first), map_y(path[i - 1].second), map_x(path[i].first),
                      map_y(path[i].second));
        compose_rotations(step, current, current);
    }
}

// The rotation the trackball gives for a drag along `path` from start-up.
void expected_rotation(const std::vector<std::pair<int, int>>& path, int w, int h, Quaternion current)
{
    drag_rotation(current, 0, 0, 0, 0);
    compose_drag(path, w, h, current);
}

// Base view x rotation matrix: the working matrix while and after a drag.
std::string expected_dump(const Quaternion q)
{
    Matrix4 r;
    rotation_matrix_from_quaternion(r, q);
    float m[16];
    for (int c = 0; c < 4; c++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += BASE_VIEW[4 * k + row] * r[4 * c + k];
            }
            m[4 * c + row] = sum;
        }
    }
    return format_dump(m);
}

std::vector<std::pair<int, int>> line_path(int x0, int y0, int dx, int dy, int steps)
{
    std::vector<std::pair<int, int>> path;
    for (int i = 0; i <= steps; i++) {
        path.emplace_back(x0 + i * dx, y0 + i * dy);
    }
    return path;
}

const std::string LEFT_RELEASED = "Bouton gauche rel\xe2"
                                  "ch\xe9\n";

TEST(Drag, DumpAfterADragIsBaseViewTimesTheTrackballRotation)
{
    ViewerSession viewer;
    const auto path = line_path(320, 240, 7, 3, 25);
    viewer.drag(path);
    Quaternion q;
    expected_rotation(path, 640, 480, q);
    const std::string dump = viewer.dump_matrix();
    EXPECT_EQ(dump, expected_dump(q));
    EXPECT_NE(dump, format_dump(BASE_VIEW));
    EXPECT_EQ(viewer.output_after_startup(), LEFT_RELEASED + dump);
}

TEST(Drag, LongDragCrossesTheRenormalisingComposition)
{
    // 150 steps round a circle: the 98th composition renormalises.
    std::vector<std::pair<int, int>> path;
    for (int i = 0; i <= 150; i++) {
        const double a = i * 2.0 * M_PI / 75.0;
        path.emplace_back(320 + static_cast<int>(std::lround(150 * std::cos(a))) + i % 2,
                          240 + static_cast<int>(std::lround(120 * std::sin(a))));
    }
    ViewerSession viewer;
    viewer.drag(path);
    Quaternion q;
    expected_rotation(path, 640, 480, q);
    EXPECT_EQ(viewer.dump_matrix(), expected_dump(q));
}

TEST(Drag, UsesTheWindowSizeAfterAResize)
{
    ViewerSession viewer;
    viewer.x().resize_window(viewer.window(), 800, 300);
    viewer.dump_matrix();  // the resize has been handled by now
    const auto path = line_path(400, 150, 10, -4, 20);
    viewer.drag(path);
    Quaternion q;
    expected_rotation(path, 800, 300, q);
    EXPECT_EQ(viewer.dump_matrix(), expected_dump(q));
}

TEST(Drag, ArrowMovesLastUntilTheNextDragSnapsThemBack)
{
    ViewerSession viewer;
    viewer.x().key("Up");
    viewer.x().key("Left");
    float m[16];
    ASSERT_TRUE(parse_dump(viewer.dump_matrix(), m));
    EXPECT_NEAR(m[14], -7.0 * std::cos(ONE_DEGREE), 1e-5);  // one step in, then a turn
    EXPECT_NEAR(m[12], 7.0 * std::sin(ONE_DEGREE), 1e-5);
    viewer.frame();
    float later[16];
    ASSERT_TRUE(parse_dump(viewer.dump_matrix(), later));
    EXPECT_EQ(later[14], m[14]);  // frames without a drag keep the moves

    // The first frame of a drag rebuilds base view x rotation.
    const std::vector<std::pair<int, int>> path = {{100, 100}, {101, 100}};
    viewer.drag(path);
    Quaternion q;
    expected_rotation(path, 640, 480, q);
    EXPECT_EQ(viewer.dump_matrix(), expected_dump(q));
}

TEST(Drag, EscapeDuringADragExitsAtOnceSilently)
{
    ViewerSession viewer;
    viewer.move_to(300, 200);
    viewer.x().button_down(1);
    viewer.move_to(340, 220);
    viewer.x().key("Escape");
    EXPECT_EQ(viewer.wait_exit(), 0);
    EXPECT_EQ(viewer.output_after_startup(), "");
}

// --- Drags whose events all come between two frames ------------------------

// Holds the viewer still (SIGSTOP) while `play` sends its input, so that all
// of it waits in the viewer's queue and is handled in one go, before the
// viewer can draw: a quick flick, or a loaded machine.
template <typename F> void in_one_burst(ViewerSession& viewer, F play)
{
    kill(viewer.viewer().pid(), SIGSTOP);
    play();
    kill(viewer.viewer().pid(), SIGCONT);
}

// The drag played slowly: a frame drawn after the press and after every
// motion, all while the button is down. Waiting for the viewer to go idle
// is waiting for that frame; the picture itself is not needed, and reading
// it back at every step made the 150-step circle the slowest case.
void drag_slowly(ViewerSession& viewer, const std::vector<std::pair<int, int>>& path)
{
    viewer.move_to(path.front().first, path.front().second);
    viewer.x().button_down(1);
    viewer.wait_idle();
    for (size_t i = 1; i < path.size(); i++) {
        viewer.move_to(path[i].first, path[i].second);
        viewer.wait_idle();
    }
    viewer.x().button_up(1);
}

std::vector<std::pair<int, int>> circle_path(int steps)
{
    std::vector<std::pair<int, int>> path;
    for (int i = 0; i <= steps; i++) {
        const double a = i * 2.0 * M_PI / 75.0;
        path.emplace_back(320 + static_cast<int>(std::lround(150 * std::cos(a))) + i % 2,
                          240 + static_cast<int>(std::lround(120 * std::sin(a))));
    }
    return path;
}

struct BurstCase {
    const char* name;
    std::vector<std::pair<int, int>> path;
};

void PrintTo(const BurstCase& c, std::ostream* out)
{
    *out << c.name;
}

class BurstDrag : public ::testing::TestWithParam<BurstCase> {};

TEST_P(BurstDrag, ShowsTheSameTurnAsTheDragPlayedSlowly)
{
    const auto& path = GetParam().path;
    Quaternion q;
    expected_rotation(path, 640, 480, q);

    ViewerSession slow;
    drag_slowly(slow, path);
    const std::string slow_dump = slow.dump_matrix();
    const xharness::Image slow_frame = slow.frame();

    ViewerSession burst;
    const xharness::Image start = burst.frame();
    in_one_burst(burst, [&] { burst.drag(path); });
    const xharness::Image burst_frame = burst.frame();  // before `m`, which also asks for a frame
    const std::string burst_dump = burst.dump_matrix();

    EXPECT_EQ(slow_dump, expected_dump(q));
    EXPECT_EQ(burst_dump, slow_dump);
    EXPECT_EQ(burst.output_after_startup(), LEFT_RELEASED + burst_dump);
    EXPECT_TRUE(burst_frame.rgb != start.rgb) << "the burst drag left the picture unturned";
    EXPECT_TRUE(burst_frame.rgb == slow_frame.rgb) << "the burst's frame differs from the slow drag's";
}

INSTANTIATE_TEST_SUITE_P(Drag, BurstDrag,
                         ::testing::Values(BurstCase{"Flick", line_path(320, 240, 12, 5, 6)},
                                           // Past the 98th composition, which renormalises.
                                           BurstCase{"LongCircle", circle_path(110)}),
                         [](const ::testing::TestParamInfo<BurstCase>& info) { return info.param.name; });

// Arrow moves live in the working matrix until a frame drawn during a drag,
// or a release that shows a turn no frame has shown, rebuilds it.
TEST(Drag, ArrowMovesOutliveAReleaseWithNoUnshownTurn)
{
    const std::vector<std::pair<int, int>> path = {{300, 200}, {340, 230}};
    Quaternion q;
    expected_rotation(path, 640, 480, q);
    float turned[16];
    ASSERT_TRUE(parse_dump(expected_dump(q), turned));
    float stepped_in[16];  // the turned view, then Up in the eye's frame
    std::copy(turned, turned + 16, stepped_in);
    stepped_in[14] += 1.0f;

    ViewerSession viewer;
    // The turn shown while the button is down; Up and the release both come
    // before the next frame: the release has nothing new to show.
    viewer.move_to(300, 200);
    viewer.x().button_down(1);
    viewer.move_to(340, 230);
    viewer.frame();
    in_one_burst(viewer, [&] {
        viewer.x().key("Up");
        viewer.x().button_up(1);
    });
    float m[16];
    ASSERT_TRUE(parse_dump(viewer.dump_matrix(), m));
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(m[i], stepped_in[i], 2e-5f) << "element " << i;
    }

    // A press and release without motion, in one burst or not, changes
    // nothing: not the matrix, not the picture.
    const xharness::Image before = viewer.frame();
    in_one_burst(viewer, [&] {
        viewer.x().button_down(1);
        viewer.x().button_up(1);
    });
    viewer.x().button_down(1);
    viewer.x().button_up(1);
    float after[16];
    ASSERT_TRUE(parse_dump(viewer.dump_matrix(), after));
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(m, m + 16));
    EXPECT_TRUE(viewer.frame().rgb == before.rgb);

    // After a drag played in one burst, moves made later are kept too.
    const std::vector<std::pair<int, int>> second = {{340, 230}, {330, 260}, {320, 280}};
    in_one_burst(viewer, [&] { viewer.drag(second); });
    viewer.x().key("Down");
    Quaternion both = {q[0], q[1], q[2], q[3]};
    compose_drag(second, 640, 480, both);
    float expected_after_down[16];
    ASSERT_TRUE(parse_dump(expected_dump(both), expected_after_down));
    expected_after_down[14] -= 1.0f;
    ASSERT_TRUE(parse_dump(viewer.dump_matrix(), m));
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(m[i], expected_after_down[i], 2e-5f) << "element " << i;
    }
}

// --- Num Lock must not change any binding ---------------------------------

TEST(NumLock, ShiftArrowsStayInTheScenesFrameAndDragsStillTurn)
{
    ViewerSession viewer;
    viewer.x().key("Num_Lock");  // now on
    viewer.chord({"Shift_L"}, "Left");
    const std::string shift_left = pressed("gauche") + released("gauche");
    EXPECT_EQ(viewer.expect_output(shift_left), shift_left);

    const auto path = line_path(320, 240, -6, 5, 20);
    viewer.drag(path);
    Quaternion q;
    expected_rotation(path, 640, 480, q);
    const std::string dump = viewer.dump_matrix();
    EXPECT_EQ(dump, expected_dump(q));
    EXPECT_EQ(viewer.output_after_startup(), shift_left + LEFT_RELEASED + dump);
}

// --- Shift drag and zoom ----------------------------------------------------

int square_pixels(ViewerSession& viewer)
{
    return count_colour(viewer.frame(), SQUARE_COLOUR);
}

const std::string SHIFT_PRESSED = "Shift-Bouton gauche enfonc\xe9\n";
const std::string SHIFT_RELEASED = "Shift-Bouton gauche rel\xe2"
                                   "ch\xe9\n";

TEST(Zoom, UpwardShiftDragGrowsTheSquareAndDownwardShrinksIt)
{
    ViewerSession viewer;
    const int start = square_pixels(viewer);

    viewer.drag(line_path(320, 400, 0, -10, 12), {"Shift_L"});
    const int zoomed_in = square_pixels(viewer);
    EXPECT_GT(zoomed_in, start * 3 / 2);

    viewer.drag(line_path(320, 80, 0, 10, 35), {"Shift_L"});
    const int zoomed_out = square_pixels(viewer);
    EXPECT_LT(zoomed_out, start * 2 / 3);

    // The zoom leaves the modelview matrix, and so every readout, alone.
    const std::string dump = viewer.dump_matrix();
    EXPECT_EQ(dump, format_dump(BASE_VIEW));
    EXPECT_EQ(viewer.output_after_startup(), SHIFT_PRESSED + SHIFT_RELEASED + SHIFT_PRESSED + SHIFT_RELEASED + dump);
}

TEST(Zoom, FirstMotionDoesNotJumpWhereverTheLastDragEnded)
{
    ViewerSession viewer;
    viewer.drag(line_path(320, 240, 0, -40, 5));  // a plain drag ending at y = 40
    viewer.x().key("Up");                         // undo nothing; just leave the pointer far from the next press
    viewer.x().key("Down");
    const int before = square_pixels(viewer);

    viewer.move_to(600, 440);
    viewer.x().key_down("Shift_L");
    viewer.x().button_down(1);
    viewer.move_to(600, 439);  // one pixel up: a factor of 1 + 1/480
    const int after = square_pixels(viewer);
    viewer.x().button_up(1);
    viewer.x().key_up("Shift_L");
    EXPECT_NEAR(after, before, before / 50.0);
}

TEST(Zoom, DragFarPastTheWindowEdgeLeavesTheViewUsable)
{
    ViewerSession viewer;
    const int start = square_pixels(viewer);
    // Down to the bottom of the screen, far below the 480-pixel window.
    viewer.drag(line_path(320, 50, 0, 30, 32), {"Shift_L"});
    const xharness::Image far = viewer.frame();
    const int shrunk = count_colour(far, SQUARE_COLOUR);
    EXPECT_GT(shrunk, 0);
    EXPECT_LT(shrunk, start);
    EXPECT_GT(count_colour(far, WHITE), 100);  // the grid is still there

    viewer.drag(line_path(320, 470, 0, -20, 20), {"Shift_L"});
    EXPECT_GT(square_pixels(viewer), shrunk * 2);
    EXPECT_EQ(viewer.dump_matrix(), format_dump(BASE_VIEW));
}

// --- Object keys -------------------------------------------------------------

// Width in pixels of the square's colour along the row through y.
int square_width_at(const xharness::Image& image, int y)
{
    return count_colour(image, SQUARE_COLOUR, 0, y, image.width, y + 1);
}

TEST(ObjectKeys, SquareStepsTowardsTheViewerAndBack)
{
    ViewerSession viewer;
    const int row = static_cast<int>(project_scene_point(-1.5, 1.7, 0).y);
    const int start = square_width_at(viewer.frame(), row);
    const double expected_start = project_scene_point(-0.5, 1, 0).x - project_scene_point(-2.5, 1, 0).x;
    EXPECT_NEAR(start, expected_start, 2.0);

    viewer.type("t");
    const int nearer_row = static_cast<int>(project_scene_point(-1.5, 1.7, 1).y);
    const double expected_nearer = project_scene_point(-0.5, 1, 1).x - project_scene_point(-2.5, 1, 1).x;
    EXPECT_NEAR(square_width_at(viewer.frame(), nearer_row), expected_nearer, 2.0);

    viewer.type("v");
    EXPECT_EQ(square_width_at(viewer.frame(), row), start);
}

TEST(ObjectKeys, FullTurnOfTheTriangleRedrawsTheSameFrame)
{
    ViewerSession viewer;
    const xharness::Image start = viewer.frame();
    viewer.type(std::string(18, 'k'));
    const xharness::Image quarter = viewer.frame();
    EXPECT_NE(quarter.rgb, start.rgb);
    viewer.type(std::string(54, 'k'));
    const xharness::Image full = viewer.frame();
    int differing = 0;
    for (size_t i = 0; i < full.rgb.size(); i += 3) {
        if (!near_colour(pixel(full, static_cast<int>(i / 3 % full.width), static_cast<int>(i / 3 / full.width)),
                         pixel(start, static_cast<int>(i / 3 % start.width), static_cast<int>(i / 3 / start.width)),
                         3)) {
            differing++;
        }
    }
    EXPECT_LT(differing, 20);  // rounding may move a few edge pixels
}

TEST(ObjectKeys, UnlistedKeysPrintAndChangeNothing)
{
    ViewerSession viewer;
    const xharness::Image start = viewer.frame();
    viewer.type("TFswxV1. ");
    EXPECT_EQ(viewer.dump_matrix(), format_dump(BASE_VIEW));
    EXPECT_EQ(viewer.output_after_startup(), format_dump(BASE_VIEW));
    EXPECT_EQ(viewer.frame().rgb, start.rgb);
}

TEST(ObjectKeys, WDrawsTheObjectsAsOutlinesAndSFillsThemAgain)
{
    ViewerSession viewer;
    const Point inside = project_scene_point(-2.0, 1.6, 0);
    const Point left_edge = project_scene_point(-2.5, 1.6, 0);
    const int x = static_cast<int>(inside.x);
    const int y = static_cast<int>(inside.y);

    viewer.type("W");
    const xharness::Image outlined = viewer.frame();
    EXPECT_TRUE(near_colour(pixel(outlined, x, y), BLACK));
    const int edge_x = static_cast<int>(std::lround(left_edge.x));
    EXPECT_GT(count_colour(outlined, SQUARE_COLOUR, edge_x - 2, y, edge_x + 3, y + 1), 0);
    EXPECT_GT(count_colour(outlined, WHITE), 100);  // the grid is unchanged

    viewer.type("S");
    EXPECT_TRUE(near_colour(pixel(viewer.frame(), x, y), SQUARE_COLOUR));
    EXPECT_EQ(viewer.output_after_startup(), "");
}

TEST(ObjectKeys, MDumpsTheWorkingMatrixWithArrowMoves)
{
    ViewerSession viewer;
    viewer.chord({"Shift_L"}, "Down");
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, -9, 1};
    const std::string dump = viewer.dump_matrix();
    EXPECT_EQ(dump, format_dump(moved));
    EXPECT_EQ(viewer.output_after_startup(), pressed("bas") + format_translation(0, -1, -9) + released("bas") + dump);
}

}  // namespace
}  // namespace viewer_test
