// screenshots: makes the pictures of the README. Each picture comes from a
// fresh viewer on its own virtual X server, driven by real X input (XTEST)
// the way a person would: a trackball drag, object keys, W, a Shift drag.
//
//   screenshots OUT_DIR VIEWER
//
// Writes OUT_DIR/{first-frame,trackball-drag,objects-moved,wireframe,zoomed}.png
// and fails if the input left any picture equal to the first frame or the
// viewer did not quit cleanly on Escape.
#include "window_title.h"
#include "xharness.h"

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using xharness::Milliseconds;

const std::string WINDOW_TITLE = VIEWER_WINDOW_TITLE;
const size_t STARTUP_DUMP_BYTES = 109;  // four lines of four values and a blank line
const std::string DUMP_END = "\t\t\n\n";
const int LEFT_BUTTON = 1;

// One viewer on its own X server, its window found, focused and drawn.
class Viewer {
  public:
    explicit Viewer(const std::string& program)
        : program_(std::vector<std::string>{program}, std::vector<std::string>{"DISPLAY=" + server_.display()}),
          x_(server_.display())
    {
        window_ = x_.wait_for_window(WINDOW_TITLE, Milliseconds(10000));
        if (window_ == 0) {
            throw std::runtime_error("no viewer window appeared; stderr: " + program_.stderr_text());
        }
        x_.focus(window_);
        program_.read_stdout_until_size(STARTUP_DUMP_BYTES, Milliseconds(5000));
        x_.grab_settled(window_, Milliseconds(5000));
    }

    xharness::XSession& x() { return x_; }

    // A key with Shift held, as a person types a capital letter.
    void shifted_key(const std::string& keysym)
    {
        x_.key_down("Shift_L");
        x_.key(keysym);
        x_.key_up("Shift_L");
    }

    void key_times(const std::string& keysym, int times)
    {
        for (int i = 0; i < times; i++) {
            x_.key(keysym);
        }
    }

    // A left-button drag in window pixels, in `steps` equal motions.
    void drag(int from_x, int from_y, int to_x, int to_y, int steps)
    {
        move_to(from_x, from_y);
        x_.button_down(LEFT_BUTTON);
        for (int i = 1; i <= steps; i++) {
            move_to(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
        }
        // The view follows the trackball only in frames drawn while the
        // button is down: let one be drawn after the last motion.
        picture();
        x_.button_up(LEFT_BUTTON);
    }

    // Asks for a matrix dump and waits for it: X delivers events in order,
    // so everything sent before has been handled once it arrives.
    void wait_until_handled()
    {
        const size_t from = program_.stdout_text().size();
        x_.key("m");
        if (!program_.wait_for_stdout(DUMP_END, Milliseconds(5000), from)) {
            throw std::runtime_error("the viewer did not answer m");
        }
    }

    xharness::Image picture() { return x_.grab_settled(window_, Milliseconds(5000)); }

    void quit()
    {
        x_.key("Escape");
        const int status = program_.wait_exit(Milliseconds(5000));
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw std::runtime_error("the viewer did not exit with status 0 on Escape");
        }
    }

  private:
    void move_to(int x, int y) { x_.move_pointer_in(window_, x, y); }

    xharness::XvfbServer server_;
    xharness::ChildProcess program_;
    xharness::XSession x_;
    xharness::Window window_ = 0;
};

struct Shot {
    const char* name;  // file name without .png
    std::function<void(Viewer&)> act;
};

const std::vector<Shot> SHOTS = {
    {"first-frame", [](Viewer&) {}},
    // Down and to the right: the side facing the viewer follows the pointer,
    // so the floor tips towards the viewer and the scene turns to the right.
    {"trackball-drag", [](Viewer& v) { v.drag(260, 180, 360, 300, 24); }},
    // The square turns 45 degrees about its green axis and comes two units
    // out along its blue one; the triangle turns the other way and steps back.
    {"objects-moved",
     [](Viewer& v) {
         v.key_times("g", 9);
         v.key_times("t", 2);
         v.key_times("j", 9);
         v.key_times("comma", 2);
     }},
    {"wireframe", [](Viewer& v) { v.shifted_key("w"); }},
    // Shift+left drag upwards: a zoom factor of about 1.9.
    {"zoomed",
     [](Viewer& v) {
         v.x().key_down("Shift_L");
         v.drag(320, 400, 320, 100, 30);
         v.x().key_up("Shift_L");
     }},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR VIEWER\n", argv[0]);
        return 2;
    }
    const std::string out_dir = argv[1];
    const std::string program = argv[2];
    try {
        xharness::Image first_frame;
        for (const Shot& shot : SHOTS) {
            Viewer viewer(program);
            shot.act(viewer);
            viewer.wait_until_handled();
            const xharness::Image image = viewer.picture();
            viewer.quit();
            if (first_frame.rgb.empty()) {
                first_frame = image;
            } else if (image.rgb == first_frame.rgb) {
                throw std::runtime_error(std::string(shot.name) + ": the input changed nothing on screen");
            }
            const std::string path = out_dir + "/" + shot.name + ".png";
            if (!xharness::write_png(path, image)) {
                throw std::runtime_error("cannot write " + path);
            }
            std::printf("%s (%dx%d)\n", path.c_str(), image.width, image.height);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshots: %s\n", e.what());
        return 1;
    }
}
