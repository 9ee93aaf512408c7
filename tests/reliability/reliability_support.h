// Helpers for the fault, soak and memory tests: a viewer started on an X
// screen of any size or under a wrapper such as valgrind, checks on the
// matrices it prints, and what /proc says about its memory and CPU time.
#ifndef TRANSFORM_VIEWER_TEST_RELIABILITY_SUPPORT_H
#define TRANSFORM_VIEWER_TEST_RELIABILITY_SUPPORT_H

#include "xharness.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace viewer_test {

using xharness::Milliseconds;

// How to start the viewer.
struct Launch {
    std::string screen = "1280x1024x24";  // Xvfb's -screen 0 argument
    std::vector<std::string> wrapper;     // a program (and its options) that runs the viewer
    std::vector<std::string> env;         // changes to its environment, as ChildProcess takes them
};

// The viewer on its own Xvfb, its window found and focused and its start-up
// dump read. Everything is ended when the object goes.
//
// Its waits follow the work of the viewer and its X server, not a fixed
// time (see xharness::Patience): a huge window drawn in software, or a
// viewer under valgrind, on a loaded machine is slow, not stuck. A wait
// that gives up adds a test failure saying what it waited for, how long
// and what came.
class ViewerRun {
  public:
    explicit ViewerRun(const Launch& launch = Launch());

    xharness::XvfbServer& server() { return *server_; }
    xharness::ChildProcess& viewer() { return *viewer_; }
    xharness::XSession& x() { return *x_; }
    xharness::Window window() const { return window_; }

    // Moves and resizes the window (no window manager runs, so it happens
    // at once); returns after the viewer has seen the change.
    void place(int x, int y, int width, int height);
    // The pointer at window pixel (x, y), clamped by X to the screen.
    void pointer_at(int x, int y);
    // Sends `m` and returns the dump it prints (empty if none comes).
    std::string dump_matrix();
    // Sends Escape and returns the wait status (-1 if it does not end).
    int quit();

    // The viewer and its server as the workers of a wait.
    xharness::Patience patience() const;

  private:
    std::unique_ptr<xharness::XvfbServer> server_;
    std::unique_ptr<xharness::ChildProcess> viewer_;
    std::unique_ptr<xharness::XSession> x_;
    xharness::Window window_ = 0;
};

// Largest |(R^T R - I)| element of the upper-left 3 x 3 block of a
// column-major 4 x 4 matrix, in double; NaN if any element is not finite.
double orthonormality_error(const float m[16]);

// Checks one printed dump: 16 parsed values, all finite, and a rotation
// block orthonormal to within `tolerance`. Returns "" or what is wrong.
std::string check_dump(const std::string& dump, double tolerance = 1e-3);

// From /proc: peak resident memory (VmHWM) in KiB, or -1.
long peak_resident_kib(pid_t pid);
// User plus system CPU time in milliseconds, or -1; still readable while
// the process is a zombie.
long cpu_time_ms(pid_t pid);
// The process state letter ('R', 'S', 'Z', ...), or 0 once it is gone.
char process_state(pid_t pid);

}  // namespace viewer_test

#endif
