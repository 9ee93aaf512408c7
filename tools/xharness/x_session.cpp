// A client connection that finds the program's window, feeds it XTEST input
// and reads its pixels back.
#include "xharness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace xharness {

namespace {

using Clock = std::chrono::steady_clock;

// Xlib errors such as BadWindow for a window that just went away are
// expected here; the default handler would end the test process.
int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

// Process-wide, called first on any broken connection. Xlib's default
// prints a line like this one and ends the process; returning instead lets
// the display's own exit handler decide. A session's handler returns, which
// leaves the connection marked dead; any other connection (GLUT's, in a test
// that opens a window itself) keeps Xlib's exit handler, which ends the
// process as before.
int report_lost_connection(Display* display)
{
    std::fprintf(stderr, "xharness: X connection to %s broken\n", DisplayString(display));
    std::fflush(stderr);
    return 0;
}

}  // namespace

void XSession::on_connection_lost(Display* /*display*/, void* session)
{
    static_cast<XSession*>(session)->lost_ = true;
}

XSession::XSession(const std::string& display)
{
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_ == nullptr) {
        throw std::runtime_error("cannot open display " + display);
    }
    XSetErrorHandler(ignore_x_error);
    XSetIOErrorHandler(report_lost_connection);
    XSetIOErrorExitHandler(dpy_, on_connection_lost, this);
    int event_base;
    int error_base;
    int major;
    int minor;
    if (!XTestQueryExtension(dpy_, &event_base, &error_base, &major, &minor)) {
        throw std::runtime_error("the X server has no XTEST extension");
    }
}

XSession::~XSession()
{
    XCloseDisplay(dpy_);  // after a lost connection it only frees
}

Window XSession::root() const
{
    return DefaultRootWindow(dpy_);
}

std::string XSession::window_title(Window w)
{
    std::string title;
    Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    Atom net_wm_name = XInternAtom(dpy_, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count;
    unsigned long after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && count > 0) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(dpy_, w, &name) && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

Window XSession::wait_for_window(const std::string& title, Milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!lost_) {  // looks once at least, even with no time
        Window root_return;
        Window parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root_return, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; i++) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(dpy_, children[i], &attributes) && attributes.map_state == IsViewable &&
                    window_title(children[i]) == title) {
                    const Window found = children[i];
                    XFree(children);
                    return found;
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
        }
        if (Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(Milliseconds(20));
    }
    return None;
}

Waited XSession::wait_for_window(const std::string& title, const Patience& patience, Window* found)
{
    *found = None;
    return wait_until(
        patience,
        [&] {
            *found = wait_for_window(title, Milliseconds(0));
            return *found != None;
        },
        [](Milliseconds step) { std::this_thread::sleep_for(step); });
}

void XSession::window_size(Window w, int& width, int& height)
{
    XWindowAttributes attributes{};  // all zero if the window or the server is gone
    XGetWindowAttributes(dpy_, w, &attributes);
    width = attributes.width;
    height = attributes.height;
}

void XSession::window_origin(Window w, int& x, int& y)
{
    Window child;
    if (!XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child)) {
        x = 0;
        y = 0;
    }
}

void XSession::resize_window(Window w, int width, int height)
{
    XResizeWindow(dpy_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(dpy_, False);
}

void XSession::focus(Window w)
{
    XSetInputFocus(dpy_, w, RevertToPointerRoot, CurrentTime);
    XSync(dpy_, False);
}

Image XSession::grab(Window w)
{
    Image image;
    int width;
    int height;
    window_size(w, width, height);
    XImage* x =
        XGetImage(dpy_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (x == nullptr) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    // The usual layout, 32-bit little-endian pixels with 8-bit channels, is
    // read directly: XGetPixel a pixel at a time is slow, most of all in
    // the sanitized build, and the tests read many frames.
    if (x->bits_per_pixel == 32 && x->byte_order == LSBFirst && x->red_mask == 0xff0000 && x->green_mask == 0x00ff00 &&
        x->blue_mask == 0x0000ff) {
        for (int y = 0; y < height; y++) {
            const auto* row = reinterpret_cast<const uint8_t*>(x->data) + static_cast<size_t>(y) * x->bytes_per_line;
            uint8_t* out = &image.rgb[3 * static_cast<size_t>(y) * width];
            for (size_t col = 0; col < static_cast<size_t>(width); col++) {
                out[3 * col] = row[4 * col + 2];
                out[3 * col + 1] = row[4 * col + 1];
                out[3 * col + 2] = row[4 * col];
            }
        }
        XDestroyImage(x);
        return image;
    }
    for (int y = 0; y < height; y++) {
        for (int col = 0; col < width; col++) {
            const unsigned long pixel = XGetPixel(x, col, y);
            uint8_t* out = &image.rgb[3 * (static_cast<size_t>(y) * width + col)];
            out[0] = static_cast<uint8_t>((pixel & x->red_mask) >> __builtin_ctzl(x->red_mask));
            out[1] = static_cast<uint8_t>((pixel & x->green_mask) >> __builtin_ctzl(x->green_mask));
            out[2] = static_cast<uint8_t>((pixel & x->blue_mask) >> __builtin_ctzl(x->blue_mask));
        }
    }
    XDestroyImage(x);
    return image;
}

Image XSession::grab_settled(Window w, Milliseconds timeout, Milliseconds interval)
{
    const auto deadline = Clock::now() + timeout;
    Image previous = grab(w);
    while (true) {
        std::this_thread::sleep_for(interval);
        Image next = grab(w);
        bool lit = false;
        for (uint8_t v : next.rgb) {
            if (v != 0) {
                lit = true;
                break;
            }
        }
        if ((lit && next.rgb == previous.rgb) || Clock::now() >= deadline || lost_) {
            return next;
        }
        previous = std::move(next);
    }
}

unsigned XSession::keycode(const std::string& keysym_name)
{
    const KeySym sym = XStringToKeysym(keysym_name.c_str());
    if (sym == NoSymbol) {
        throw std::runtime_error("unknown keysym " + keysym_name);
    }
    const KeyCode code = XKeysymToKeycode(dpy_, sym);
    if (code == 0 && !lost_) {  // with no server there is no keyboard map to ask
        throw std::runtime_error("no key for " + keysym_name);
    }
    return code;
}

void XSession::key(const std::string& keysym_name)
{
    key_down(keysym_name);
    key_up(keysym_name);
}

void XSession::key_down(const std::string& keysym_name)
{
    XTestFakeKeyEvent(dpy_, keycode(keysym_name), True, CurrentTime);
    XSync(dpy_, False);
}

void XSession::key_up(const std::string& keysym_name)
{
    XTestFakeKeyEvent(dpy_, keycode(keysym_name), False, CurrentTime);
    XSync(dpy_, False);
}

void XSession::move_pointer(int root_x, int root_y)
{
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), root_x, root_y, CurrentTime);
    XSync(dpy_, False);
}

void XSession::move_pointer_in(Window w, int x, int y)
{
    int origin_x;
    int origin_y;
    window_origin(w, origin_x, origin_y);
    move_pointer(origin_x + x, origin_y + y);
}

void XSession::button_down(int button)
{
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), True, CurrentTime);
    XSync(dpy_, False);
}

void XSession::button_up(int button)
{
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), False, CurrentTime);
    XSync(dpy_, False);
}

std::string executable_dir()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return ".";
    }
    std::string s(path, static_cast<size_t>(n));
    return s.substr(0, s.find_last_of('/'));
}

}  // namespace xharness
