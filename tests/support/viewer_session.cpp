// A running viewer on its own virtual X server, for end-to-end tests.
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace viewer_test {

// Drives one viewer process through real key and pointer input and collects its console output and
// pictures. Construction brings up the X server, the viewer and an X client in that order, then
// waits for the window, the start-up dump and a first settled frame. The length of this dump is
// the offset at which later output begins. Input methods only send events, while the output, frame
// and exit methods wait, and most waits share the patience built from both process ids.
const std::string STARTUP_DUMP = "1(0)\t\t0(1)\t\t0(2)\t\t0(3)\t\t\n"
                                 "0(4)\t\t1(5)\t\t0(6)\t\t0(7)\t\t\n"
                                 "0(8)\t\t0(9)\t\t1(10)\t\t0(11)\t\t\n"
                                 "0(12)\t\t-1(13)\t\t-8(14)\t\t1(15)\t\t\n"
                                 "\n";

ViewerSession::ViewerSession(const std::vector<std::string>& args, const std::vector<std::string>& env,
                             xharness::Output output)
{
    server_ = std::make_unique<xharness::XvfbServer>();
    std::vector<std::string> command = {VIEWER_PATH};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<std::string> environment = {"DISPLAY=" + server_->display()};
    environment.insert(environment.end(), env.begin(), env.end());
    viewer_ = std::make_unique<xharness::ChildProcess>(command, environment, output);
    x_ = std::make_unique<xharness::XSession>(server_->display());
    const xharness::Waited shown = x_->wait_for_window(WINDOW_TITLE, patience(), &window_);
    // Throws here rather than adding a test failure, since no later step can work without a
    // window.
    if (!shown) {
        throw std::runtime_error("no viewer window appeared " + shown.describe() +
                                 "; stderr: " + viewer_->stderr_text());
    }
    x_->focus(window_);
    const xharness::Waited dumped = viewer_->read_stdout_until_size(STARTUP_DUMP.size(), patience());
    if (!dumped) {
        throw std::runtime_error("no start-up dump came " + dumped.describe() + "; stdout: '" + viewer_->stdout_text() +
                                 "'; stderr: " + viewer_->stderr_text());
    }
    frame();
}

xharness::Patience ViewerSession::patience(Milliseconds idle) const
{
    xharness::Patience p;
    p.workers = {viewer_->pid(), server_->pid()};
    p.idle = idle;
    return p;
}

void ViewerSession::wait_idle()
{
    const xharness::Waited waited = viewer_->wait_idle(patience());
    // A wait cut short with ended set is let through without a failure, so only a viewer that
    // stays busy is reported.
    if (!waited && !waited.ended) {
        ADD_FAILURE() << "the viewer never went idle " << waited.describe();
    }
}

std::string ViewerSession::output_after_startup() const
{
    const std::string& out = viewer_->stdout_text();
    // The size check keeps substr from throwing when less than the start-up dump has arrived; that
    // case gives an empty string.
    return out.size() > STARTUP_DUMP.size() ? out.substr(STARTUP_DUMP.size()) : std::string();
}

std::string ViewerSession::wait_output(size_t bytes)
{
    const xharness::Waited waited = viewer_->read_stdout_until_size(STARTUP_DUMP.size() + bytes, patience());
    if (!waited) {
        ADD_FAILURE() << "waited for " << bytes << " bytes of output after the start-up dump " << waited.describe()
                      << "; came: '" << output_after_startup() << "'";
    }
    return output_after_startup();
}

std::string ViewerSession::expect_output(const std::string& expected)
{
    // The size wait returns as soon as enough bytes are there, so the idle wait after it gives
    // surplus output time to arrive. Nothing is compared here: the caller checks the returned
    // text.
    wait_output(expected.size());
    wait_idle();
    return output_after_startup();
}

namespace {

// Dumps are the only output that ends in a blank line after two tabs.
const std::string DUMP_END = "\t\t\n\n";

// Counts finished dumps only. The first three matrix lines end in two tabs and a single newline,
// so just the fourth, with the blank line after it, matches; STARTUP_DUMP counts as 1.
size_t count_dumps(const std::string& text)
{
    size_t count = 0;
    for (size_t at = text.find(DUMP_END); at != std::string::npos; at = text.find(DUMP_END, at + 1)) {
        count++;
    }
    return count;
}

}  // namespace

std::string ViewerSession::dump_matrix()
{
    // Every earlier dump has been read already: only this and the start-up
    // print one. Output of earlier input may still be on its way, so look
    // for the next dump, not for what follows the output read so far.
    const size_t before = count_dumps(viewer_->stdout_text());
    // Kept only for the failure message, to show what came after the key was sent.
    const size_t from = viewer_->stdout_text().size();
    x_->key("m");
    const xharness::Waited waited = xharness::wait_until(
        patience(), [&] { return count_dumps(viewer_->stdout_text()) > before; },
        [this](Milliseconds step) { viewer_->pass(step); });
    if (!waited) {
        ADD_FAILURE() << "no dump came for `m` " << waited.describe() << "; output since the key: '"
                      << viewer_->stdout_text().substr(from) << "'; stderr: " << viewer_->stderr_text();
        return std::string();
    }
    const std::string& out = viewer_->stdout_text();
    const size_t end = out.rfind(DUMP_END) + DUMP_END.size();
    // Back over the dump's five line ends to the start of its first line.
    size_t start = end - 1;
    for (int newlines = 0; start > 0; start--) {
        if (out[start - 1] == '\n' && ++newlines == 5) {
            break;
        }
    }
    return out.substr(start, end - start);
}

void ViewerSession::move_to(int x, int y)
{
    x_->move_pointer_in(window_, x, y);
}

void ViewerSession::type(const std::string& text)
{
    // Letters and digits serve as their own key names, but these three characters need their
    // keysym names. Other punctuation would be passed on as the bare character.
    for (const char c : text) {
        std::string name(1, c);
        if (c == ',') {
            name = "comma";
        } else if (c == ' ') {
            name = "space";
        } else if (c == '.') {
            name = "period";
        }
        const bool capital = c >= 'A' && c <= 'Z';
        if (capital) {
            x_->key_down("Shift_L");
        }
        x_->key(name);
        if (capital) {
            x_->key_up("Shift_L");
        }
    }
}

void ViewerSession::chord(const std::vector<std::string>& modifiers, const std::string& key)
{
    for (const std::string& m : modifiers) {
        x_->key_down(m);
    }
    x_->key(key);
    // Modifiers are released in the reverse of the order they were pressed, so the first one
    // pressed is held longest.
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
        x_->key_up(*m);
    }
}

void ViewerSession::drag(const std::vector<std::pair<int, int>>& path, const std::vector<std::string>& modifiers)
{
    // The path must hold at least one point, since front() is taken unchecked; a single point
    // gives a plain click. The pointer is moved before any key or button goes down, so that first
    // move is not part of the drag.
    move_to(path.front().first, path.front().second);
    for (const std::string& m : modifiers) {
        x_->key_down(m);
    }
    x_->button_down(1);
    for (size_t i = 1; i < path.size(); i++) {
        move_to(path[i].first, path[i].second);
    }
    x_->button_up(1);
    // Released only after the button, so the press, each move and the button release all happen
    // with the modifiers held.
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
        x_->key_up(*m);
    }
}

xharness::Image ViewerSession::frame()
{
    // A settled picture alone is not enough on a loaded machine: a viewer
    // not yet scheduled shows the old frame steadily.
    wait_idle();
    return x_->grab_settled(window_, Milliseconds(5000));
}

int ViewerSession::quit()
{
    x_->key("Escape");
    return wait_exit();
}

int ViewerSession::wait_exit()
{
    // The exit wait fills this in on success; a wait that fails adds a test failure and returns -1
    // instead.
    int status = -1;
    const xharness::Waited waited = viewer_->wait_exit(patience(), &status);
    if (!waited) {
        ADD_FAILURE() << "the viewer did not end " << waited.describe();
        return -1;
    }
    return status;
}

}  // namespace viewer_test
