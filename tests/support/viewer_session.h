// A running viewer on its own virtual X server, ready for real input: the
// window found, focused and showing its first frame, the start-up dump read.
#ifndef TRANSFORM_VIEWER_TEST_VIEWER_SESSION_H
#define TRANSFORM_VIEWER_TEST_VIEWER_SESSION_H

#include "window_title.h"
#include "xharness.h"

#include <memory>
#include <string>

namespace viewer_test {

constexpr const char* WINDOW_TITLE = VIEWER_WINDOW_TITLE;

// What the viewer prints at start-up: the base view, one column a line.
extern const std::string STARTUP_DUMP;

using xharness::Milliseconds;

class ViewerSession {
  public:
    // Starts the viewer with these extra arguments (GLUT's own options),
    // changes to its environment (as ChildProcess takes them) and its
    // standard output on a pipe or a terminal.
    explicit ViewerSession(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {},
                           xharness::Output output = xharness::Output::Pipe);

    xharness::XvfbServer& server() { return *server_; }
    xharness::ChildProcess& viewer() { return *viewer_; }
    xharness::XSession& x() { return *x_; }
    xharness::Window window() const { return window_; }

    // Every wait of a session follows the work of the viewer and its X
    // server rather than a fixed time: it gives up only once both have sat
    // idle for `idle` (or after Patience's limit), and then adds a test
    // failure saying what it waited for, how long, and what came.
    xharness::Patience patience(Milliseconds idle = Milliseconds(3000)) const;
    // Waits until the viewer and its server have nothing left to do: all
    // input sent so far handled and drawn.
    void wait_idle();

    // Everything printed after the start-up dump.
    std::string output_after_startup() const;
    // Waits until at least `bytes` more bytes than the start-up dump arrived.
    std::string wait_output(size_t bytes);
    // Waits for exactly `expected` after the start-up dump, then until the
    // viewer is idle, so that extra bytes would show; returns what came.
    std::string expect_output(const std::string& expected);
    // Sends `m` and returns the dump it prints ("" if none comes). Since X
    // delivers events in order, every input sent before has been handled
    // by then.
    std::string dump_matrix();

    // Pointer position in window pixels.
    void move_to(int x, int y);
    // Types each character, holding Shift for capitals.
    void type(const std::string& text);
    // Presses and releases the key named by its keysym with these
    // modifier keys (keysym names such as "Shift_L") held down.
    void chord(const std::vector<std::string>& modifiers, const std::string& key);
    // A left-button drag through the points (window pixels), the button
    // pressed at the first and released at the last, with modifiers held.
    // Nothing waits for a frame: the viewer draws when it gets to it.
    void drag(const std::vector<std::pair<int, int>>& path, const std::vector<std::string>& modifiers = {});

    // The window once the viewer has drawn all input sent so far.
    xharness::Image frame();

    // Sends Escape and returns the exit status (-1 if it does not end).
    int quit();
    // Waits for the viewer to end and returns its status (-1 if it does not).
    int wait_exit();

  private:
    std::unique_ptr<xharness::XvfbServer> server_;
    std::unique_ptr<xharness::ChildProcess> viewer_;
    std::unique_ptr<xharness::XSession> x_;
    xharness::Window window_ = 0;
};

}  // namespace viewer_test

#endif
