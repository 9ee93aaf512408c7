// Tools to run an X program with nobody at the keyboard: a private virtual X
// server, a child process whose output is read as it comes, real input sent
// through the XTEST extension, and the window's pixels read back.
#ifndef TRANSFORM_VIEWER_XHARNESS_H
#define TRANSFORM_VIEWER_XHARNESS_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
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
