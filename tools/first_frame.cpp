// first-frame: runs a program on a private virtual X server, waits for its
// window titled TITLE to settle, saves the window as a PNG, sends Escape and
// ends everything it started.
//
//   first-frame OUT.png TITLE PROGRAM [ARG...]
//
// The program's output is passed through. Exit status 0 when the picture
// was written.
#include "xharness.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT.png TITLE PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const std::string out_path = argv[1];
    const std::string title = argv[2];
    std::vector<std::string> command(argv + 3, argv + argc);
    try {
        xharness::XvfbServer server;
        std::printf("No DISPLAY: running on a virtual X server (%s).\n", server.display().c_str());
        std::fflush(stdout);
        xharness::ChildProcess program(command, {"DISPLAY=" + server.display()});
        xharness::XSession session(server.display());
        const xharness::Window window = session.wait_for_window(title, xharness::Milliseconds(10000));
        if (window == 0) {
            program.kill_now();
            std::cerr << program.stderr_text() << "first-frame: no window titled \"" << title << "\" appeared\n";
            return 1;
        }
        const xharness::Image image = session.grab_settled(window, xharness::Milliseconds(5000));
        session.focus(window);
        session.key("Escape");
        program.wait_exit(xharness::Milliseconds(3000));
        std::cout << program.stdout_text() << program.stderr_text();
        if (!xharness::write_png(out_path, image)) {
            std::fprintf(stderr, "first-frame: cannot write %s\n", out_path.c_str());
            return 1;
        }
        std::printf("Saved the first frame (%dx%d) to %s\n", image.width, image.height, out_path.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "first-frame: %s\n", e.what());
        return 1;
    }
}
