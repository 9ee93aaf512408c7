// play-desktop: plays an input script against the desktop viewer on a private
// virtual X server with real XTEST input, and records what the viewer did:
// its exact standard output, how it ended, and the frames the script asked
// for. The browser tests play the same scripts against the web build and
// compare.
//
//   play-desktop VIEWER SCRIPT OUT_DIR
//
// Writes OUT_DIR/stdout (the bytes as printed), OUT_DIR/status ("exit N",
// "signal N" or "running" when the script did not end the viewer) and
// OUT_DIR/NAME.png for each `capture NAME`.
//
// The script is one command a line; a line whose first word starts with `#`
// is a comment. Positions are
// window pixels from the window's top-left corner.
//   key K            press and release K: a character (a capital is typed
//                    with Shift held) or Up Down Left Right Escape Tab Return
//                    BackSpace Delete Home End Page_Up Page_Down Insert F1..F12
//                    space
//   keydown K        press K alone (also Shift, Ctrl, Alt)
//   keyup K          release K
//   press B X Y      move to (X, Y), then press button B (1 left, 2 middle,
//                    3 right)
//   release B X Y    move to (X, Y), then release button B
//   move X Y         a pointer motion the viewer does not answer with a frame
//   drag X Y         a pointer motion the viewer answers with a frame (on the
//                    desktop the same as move: X delivers every motion)
//   burst X Y        a motion sent without waiting for the one before to be
//                    handled (the same as move here: XTEST never waits)
//   frame            wait until the window shows everything sent so far
//   capture NAME     the same, then save the window as NAME.png
#include "window_title.h"
#include "xharness.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using xharness::Milliseconds;

const std::string WINDOW_TITLE = VIEWER_WINDOW_TITLE;
// Dumps are the only output that ends in a blank line after two tabs.
const std::string DUMP_END = "\t\t\n\n";

// Key names of the script that are not X keysym names already.
const std::map<std::string, std::string> KEYSYMS = {
    {"Shift", "Shift_L"}, {"Ctrl", "Control_L"}, {"Alt", "Alt_L"},    {",", "comma"}, {".", "period"},
    {"/", "slash"},       {";", "semicolon"},    {"-", "minus"},      {"=", "equal"}, {"'", "apostrophe"},
    {"[", "bracketleft"}, {"]", "bracketright"}, {"\\", "backslash"}, {"`", "grave"},
};

std::string keysym_of(const std::string& name)
{
    const auto found = KEYSYMS.find(name);
    if (found != KEYSYMS.end()) {
        return found->second;
    }
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        return std::string(1, static_cast<char>(name[0] - 'A' + 'a'));  // typed with Shift
    }
    return name;
}

bool is_capital(const std::string& name)
{
    return name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
}

struct Command {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
};

std::vector<Command> read_script(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<Command> commands;
    std::string text;
    for (int line = 1; std::getline(in, text); line++) {
        std::istringstream words(text);
        Command c;
        c.line = line;
        if (!(words >> c.verb) || c.verb[0] == '#') {
            continue;
        }
        for (std::string w; words >> w;) {
            c.args.push_back(w);
        }
        commands.push_back(c);
    }
    return commands;
}

int to_int(const Command& c, size_t i)
{
    try {
        return std::stoi(c.args.at(i));
    } catch (const std::exception&) {
        throw std::runtime_error("line " + std::to_string(c.line) + ": " + c.verb + " needs a number here");
    }
}

class Player {
  public:
    Player(const std::string& viewer, const std::string& out_dir)
        : out_dir_(out_dir), program_(std::vector<std::string>{viewer},
                                      std::vector<std::string>{"DISPLAY=" + server_.display(), "LC_ALL=C"}),
          x_(server_.display())
    {
        const xharness::Waited shown = x_.wait_for_window(WINDOW_TITLE, patience(), &window_);
        if (!shown) {
            throw std::runtime_error("no viewer window appeared " + shown.describe() +
                                     "; stderr: " + program_.stderr_text());
        }
        x_.focus(window_);
        const xharness::Waited dumped = program_.wait_for_stdout(DUMP_END, patience());
        if (!dumped) {
            throw std::runtime_error("the viewer printed no start-up dump " + dumped.describe() + "; stdout: '" +
                                     program_.stdout_text() + "'; stderr: " + program_.stderr_text());
        }
        frame();
    }

    void run(const Command& c)
    {
        const auto need = [&c](size_t n) {
            if (c.args.size() != n) {
                throw std::runtime_error("line " + std::to_string(c.line) + ": " + c.verb + " takes " +
                                         std::to_string(n) + " argument(s)");
            }
        };
        if ((c.verb == "key" || c.verb == "keydown") && !c.args.empty() && c.args[0] == "Escape") {
            sent_escape_ = true;
        }
        if (c.verb == "key") {
            need(1);
            if (is_capital(c.args[0])) {
                x_.key_down("Shift_L");
            }
            x_.key(keysym_of(c.args[0]));
            if (is_capital(c.args[0])) {
                x_.key_up("Shift_L");
            }
        } else if (c.verb == "keydown") {
            need(1);
            x_.key_down(keysym_of(c.args[0]));
        } else if (c.verb == "keyup") {
            need(1);
            x_.key_up(keysym_of(c.args[0]));
        } else if (c.verb == "press" || c.verb == "release") {
            need(3);
            move_to(to_int(c, 1), to_int(c, 2));
            if (c.verb == "press") {
                x_.button_down(to_int(c, 0));
            } else {
                x_.button_up(to_int(c, 0));
            }
        } else if (c.verb == "move" || c.verb == "drag" || c.verb == "burst") {
            need(2);
            move_to(to_int(c, 0), to_int(c, 1));
        } else if (c.verb == "frame") {
            need(0);
            frame();
        } else if (c.verb == "capture") {
            need(1);
            const std::string path = out_dir_ + "/" + c.args[0] + ".png";
            const xharness::Image image = frame();
            if (image.width == 0) {
                throw std::runtime_error("line " + std::to_string(c.line) + ": no window to capture");
            }
            if (!xharness::write_png(path, image)) {
                throw std::runtime_error("cannot write " + path);
            }
        } else {
            throw std::runtime_error("line " + std::to_string(c.line) + ": unknown command " + c.verb);
        }
    }

    // Writes the output and how the viewer ended. Output is printed as the
    // input is handled, in order, so once the viewer has exited all of it
    // has arrived; a viewer that was not told to quit gets a quiet spell to
    // finish printing instead.
    void finish()
    {
        std::string status;
        int wait_status = -1;
        if (sent_escape_) {
            const xharness::Waited ended = program_.wait_exit(patience(), &wait_status);
            if (!ended) {
                std::cerr << "play-desktop: the viewer did not end after Escape " << ended.describe() << "\n";
            }
        }
        if (wait_status == -1) {
            wait_idle();  // all it had to print is printed
            program_.kill_now();
            status = "running";
        } else if (WIFEXITED(wait_status)) {
            status = "exit " + std::to_string(WEXITSTATUS(wait_status));
        } else {
            status = "signal " + std::to_string(WTERMSIG(wait_status));
        }
        program_.drain(Milliseconds(50));
        write_file("stdout", program_.stdout_text());
        write_file("status", status + "\n");
        std::cerr << program_.stderr_text();
    }

  private:
    // X reports a fake motion to where the pointer already is as a motion
    // (with a button held, the viewer takes it for a drag step), which real
    // input never makes: send none, as the browser player does.
    void move_to(int x, int y)
    {
        if (pointer_known_ && x == pointer_x_ && y == pointer_y_) {
            return;
        }
        x_.move_pointer_in(window_, x, y);
        pointer_known_ = true;
        pointer_x_ = x;
        pointer_y_ = y;
    }

    // The viewer and its X server, whose work the player's waits follow
    // instead of a fixed time: they give up only once both have sat idle.
    xharness::Patience patience() const
    {
        xharness::Patience p;
        p.workers = {program_.pid(), server_.pid()};
        return p;
    }

    // Until the viewer has handled all input sent so far and drawn what it
    // asked for: it and its server idle, asleep and using no CPU time over
    // a few short spells (freeglut sleeps only when no event is queued and
    // no redisplay is pending).
    void wait_idle()
    {
        const xharness::Waited waited = program_.wait_idle(patience());
        if (!waited) {
            throw std::runtime_error("the viewer never went idle " + waited.describe());
        }
    }

    // The window once everything sent has been drawn. A settled picture
    // alone is not enough on a loaded machine: a viewer not yet scheduled
    // shows the old frame steadily.
    xharness::Image frame()
    {
        wait_idle();
        if (!program_.running()) {
            return {};  // the viewer has ended: no window to show
        }
        return x_.grab_settled(window_, Milliseconds(5000));
    }

    void write_file(const std::string& name, const std::string& bytes)
    {
        const std::string path = out_dir_ + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + path);
        }
    }

    std::string out_dir_;
    xharness::XvfbServer server_;
    xharness::ChildProcess program_;
    xharness::XSession x_;
    xharness::Window window_ = 0;
    bool sent_escape_ = false;
    bool pointer_known_ = false;  // the player has moved the pointer: it is at pointer_x_, pointer_y_
    int pointer_x_ = 0;           // window pixels
    int pointer_y_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s VIEWER SCRIPT OUT_DIR\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<Command> script = read_script(argv[2]);
        mkdir(argv[3], 0755);
        Player player(argv[1], argv[3]);
        for (const Command& c : script) {
            player.run(c);
        }
        player.finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "play-desktop: %s\n", e.what());
        return 1;
    }
    return 0;
}
