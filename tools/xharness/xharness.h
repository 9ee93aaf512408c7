// Tools to run an X program with nobody at the keyboard: a private virtual X
// server, a child process whose output is read as it comes, real input sent
// through the XTEST extension, and the window's pixels read back.
#ifndef TRANSFORM_VIEWER_XHARNESS_H
#define TRANSFORM_VIEWER_XHARNESS_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Xlib's own types, without its macros (None, Bool, Status) in every user.
typedef struct _XDisplay Display;

namespace xharness {

using Window = unsigned long;  // an X window id

using Milliseconds = std::chrono::milliseconds;

// An Xvfb on the first free display number, ended when this object goes
// away or its owner dies, whichever comes first.
class XvfbServer {
  public:
    explicit XvfbServer(const std::string& screen = "1280x1024x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }  // such as ":3"
    pid_t pid() const { return pid_; }
    void kill_now();  // SIGKILL, as if the server crashed

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Waits that follow progress. On a loaded machine a fixed time-out is
// outrun by work that is merely slow, so these waits watch the processes
// doing the work (a program and its X server) through /proc instead, and
// give up only once every one of them has sat idle, asleep and using no CPU
// time, for a while: then what is awaited is not coming.
struct Patience {
    std::vector<pid_t> workers;  // whose work is awaited
    Milliseconds idle{3000};     // gives up once all have been idle this long
    Milliseconds limit{240000};  // and after this long whatever they do
};

// What a wait saw, so that a wait that gives up can say so.
struct Waited {
    bool ok = false;
    Milliseconds took{0};
    Milliseconds idle{0};   // how long the workers had been idle at the end
    long cpu_ms = 0;        // CPU time the workers used during the wait
    bool ended = false;     // every worker had ended
    bool at_limit = false;  // the workers were still busy at the limit

    explicit operator bool() const { return ok; }
    // Such as "after 13.9 s, in which the workers used 12.1 s of CPU time,
    // then sat idle for 3.0 s".
    std::string describe() const;
};

// Samples processes' states and CPU time from /proc, each with the
// processes it started (a sanitizer's leak checker, a compiler).
class ProcessWatch {
  public:
    explicit ProcessWatch(std::vector<pid_t> pids);
    // Takes a sample: true if a thread of a watched process is running or
    // waiting to run (or in a disk wait), or one used CPU time since the
    // previous sample.
    bool busy();
    // CPU time used between the first sample and the last.
    long cpu_ms() const { return static_cast<long>(used_ticks_ * 1000 / ticks_per_second_); }
    bool all_ended() const { return ended_; }  // at the last sample

  private:
    // Adds pid and its descendants to `ticks`; true if a thread is runnable.
    bool sample(pid_t pid, std::map<pid_t, long long>& ticks, int depth) const;

    std::vector<pid_t> pids_;
    std::map<pid_t, long long> ticks_;  // CPU ticks of each process at the last sample
    long long used_ticks_ = 0;
    long ticks_per_second_ = 100;
    bool ended_ = false;
};

// Calls `pass(step)`, which blocks for about that long (reading output or
// sleeping), until `done()` holds or the patience runs out.
Waited wait_until(const Patience& patience, const std::function<bool()>& done,
                  const std::function<void(Milliseconds)>& pass);

// Waits until the workers have nothing left to do: idle in a few samples
// in a row. `pass` as for wait_until.
Waited wait_idle(const Patience& patience, const std::function<void(Milliseconds)>& pass);

// Where a child's standard output goes: a pipe, or a pseudo-terminal, so
// that the child finds a terminal there (isatty). The terminal passes the
// bytes through as written (no carriage return added before a line feed).
enum class Output { Pipe, Terminal };

// A child process with its standard output and error read by this object
// (standard error always through a pipe). It is killed when this object
// goes away or its owner dies.
class ChildProcess {
  public:
    // extra_env: "NAME=value" sets a variable for the child, a bare "NAME"
    // removes it from the environment the child inherits.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                 Output output = Output::Pipe);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Reads output until `out` (everything read so far) holds at least
    // `bytes` bytes or the time runs out; returns all stdout read so far.
    const std::string& read_stdout_until_size(size_t bytes, Milliseconds timeout);
    // Reads until stdout contains `needle` after position `from`.
    bool wait_for_stdout(const std::string& needle, Milliseconds timeout, size_t from = 0);
    // Reads whatever arrives within `quiet`, for checking that nothing does.
    const std::string& drain(Milliseconds quiet);

    const std::string& stdout_text() const { return out_; }
    const std::string& stderr_text() const { return err_; }

    // Waits for the process to end; returns its wait status, or -1 on time-out.
    int wait_exit(Milliseconds timeout);

    // The same waits following progress (see Patience), whose workers
    // should include this process.
    Waited read_stdout_until_size(size_t bytes, const Patience& patience);
    Waited wait_for_stdout(const std::string& needle, const Patience& patience, size_t from = 0);
    // Until the workers are idle, reading output meanwhile.
    Waited wait_idle(const Patience& patience);
    // Sets *status to the wait status once the process has ended.
    Waited wait_exit(const Patience& patience, int* status);
    // Blocks for about `step` reading output, or sleeps once both pipes are closed.
    void pass(Milliseconds step);
    bool running();
    void kill_now();

  private:
    void pump(Milliseconds timeout);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_;
    std::string err_;
    int status_ = -1;
    bool reaped_ = false;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom

    const uint8_t* at(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};

// A client connection to an X server, for finding windows, sending input
// through XTEST and reading pixels back.
//
// The connection may outlive its server (a test that kills it, a crash):
// Xlib's default on a lost connection is to end the process, but a session
// only marks itself lost. From then on its calls do nothing and return
// empty results, and it can be destroyed as usual.
class XSession {
  public:
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    Display* display() const { return dpy_; }
    // False once a call has found the connection to the server broken.
    bool connected() const { return !lost_; }
    Window root() const;  // the whole screen

    // The top-level window whose title is `title`, once it is mapped.
    Window wait_for_window(const std::string& title, Milliseconds timeout);
    // The same, following progress; the window is in *found.
    Waited wait_for_window(const std::string& title, const Patience& patience, Window* found);
    std::string window_title(Window w);
    void window_size(Window w, int& width, int& height);
    void window_origin(Window w, int& x, int& y);  // on the root window
    void resize_window(Window w, int width, int height);
    // Gives w the keyboard focus; with no window manager nothing else does.
    void focus(Window w);

    Image grab(Window w);
    // Grabs until two grabs `interval` apart are equal and not all black.
    Image grab_settled(Window w, Milliseconds timeout, Milliseconds interval = Milliseconds(60));

    // Input through XTEST; every call flushes and syncs with the server.
    void key(const std::string& keysym_name);  // press and release
    void key_down(const std::string& keysym_name);
    void key_up(const std::string& keysym_name);
    void move_pointer(int root_x, int root_y);
    void move_pointer_in(Window w, int x, int y);  // pixels from w's top-left
    void button_down(int button);
    void button_up(int button);

  private:
    unsigned keycode(const std::string& keysym_name);
    static void on_connection_lost(Display* display, void* session);

    Display* dpy_ = nullptr;
    bool lost_ = false;
};

// fork(), with the child killed when this process dies, so that nothing it
// starts can outlive a crashed test. Throws when fork fails.
pid_t fork_tied_to_parent();

// Writes an 8-bit RGB PNG.
bool write_png(const std::string& path, const Image& image);

// The directory holding the running executable.
std::string executable_dir();

}  // namespace xharness

#endif
