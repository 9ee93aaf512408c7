// Helpers for the fault, soak and memory tests.
#include "reliability_support.h"

#include "dump.h"
#include "viewer_session.h"

// GoogleTest before Xlib, whose macros (None, Bool) break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace viewer_test {

// Builds in dependency order: the server supplies the display name that both the viewer's
// environment and the X session need, and the viewer must be running before its window can be
// waited for. Failures throw instead of adding a test failure, so no half-started object reaches a
// test, and the members already built are released on the way out.
ViewerRun::ViewerRun(const Launch& launch)
{
    server_ = std::make_unique<xharness::XvfbServer>(launch.screen);
    // The wrapper's words come first and the viewer's path last, so an empty wrapper runs the
    // viewer directly.
    std::vector<std::string> command = launch.wrapper;
    command.push_back(VIEWER_PATH);
    std::vector<std::string> env = {"DISPLAY=" + server_->display()};
    env.insert(env.end(), launch.env.begin(), launch.env.end());
    viewer_ = std::make_unique<xharness::ChildProcess>(command, env);
    x_ = std::make_unique<xharness::XSession>(server_->display());
    const xharness::Waited shown = x_->wait_for_window(WINDOW_TITLE, patience(), &window_);
    if (!shown) {
        throw std::runtime_error("no viewer window appeared " + shown.describe() +
                                 "; stderr: " + viewer_->stderr_text());
    }
    x_->focus(window_);
    // The exact comparison below decides, not this wait, whose result only feeds the message:
    // extra output fails as missing output does.
    const xharness::Waited dumped = viewer_->read_stdout_until_size(STARTUP_DUMP.size(), patience());
    if (viewer_->stdout_text() != STARTUP_DUMP) {
        throw std::runtime_error("unexpected start-up output " + dumped.describe() + ": '" + viewer_->stdout_text() +
                                 "'; stderr: " + viewer_->stderr_text());
    }
}

// Dereferences both processes, so the constructor may call it only once server_ and viewer_ are
// set.
xharness::Patience ViewerRun::patience() const
{
    xharness::Patience p;
    p.workers = {viewer_->pid(), server_->pid()};
    return p;
}

void ViewerRun::place(int x, int y, int width, int height)
{
    XMoveResizeWindow(x_->display(), window_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Xlib buffers requests; this sends the resize and waits until the server has processed it,
    // before `m` is pressed.
    XSync(x_->display(), False);
    // The viewer reads its events in order: once `m` is answered, the
    // resize before it has been handled too.
    dump_matrix();
}

void ViewerRun::pointer_at(int x, int y)
{
    x_->move_pointer_in(window_, x, y);
}

std::string ViewerRun::dump_matrix()
{
    // Taken before the key is sent, so that the end mark of an earlier dump cannot satisfy the
    // wait.
    const size_t from = viewer_->stdout_text().size();
    x_->key("m");
    // A dump is four lines of four values, then a blank line.
    const std::string end_mark = "\t\t\n\n";
    const xharness::Waited waited = viewer_->wait_for_stdout(end_mark, patience(), from);
    if (!waited) {
        ADD_FAILURE() << "no dump came for `m` " << waited.describe() << "; output since the key: '"
                      << viewer_->stdout_text().substr(from) << "'; stderr: " << viewer_->stderr_text();
        return std::string();
    }
    const std::string& out = viewer_->stdout_text();
    const size_t end = out.find(end_mark, from) + end_mark.size();
    // Other messages (arrow keys, buttons) may come before the dump: it
    // starts after the fifth line break back from its end.
    size_t begin = end - 2;
    // Each pass steps back one line. With "hi\n", four lines of 10 characters and the blank line,
    // end is 44 and begin goes 42, 32, 22, 12, 2; the dump then starts at 3. Testing begin > 0
    // keeps begin - 1 from wrapping around.
    for (int line = 0; line < 4 && begin != std::string::npos && begin > 0; line++) {
        begin = out.rfind('\n', begin - 1);
    }
    begin = begin == std::string::npos || begin == 0 ? 0 : begin + 1;
    return out.substr(begin, end - begin);
}

int ViewerRun::quit()
{
    x_->key("Escape");
    int status = -1;
    const xharness::Waited waited = viewer_->wait_exit(patience(), &status);
    if (!waited) {
        ADD_FAILURE() << "the viewer did not end after Escape " << waited.describe();
    }
    return status;
}

// Takes the dot product of each pair of columns, which should be 1 for a column with itself and 0
// otherwise. A uniform scale of 1.01 gives 1.0201 on the diagonal, an error of about 0.02.
double orthonormality_error(const float m[16])
{
    double worst = 0.0;
    for (int a = 0; a < 3; a++) {
        for (int b = 0; b < 3; b++) {
            double dot = 0.0;
            for (int r = 0; r < 3; r++) {
                dot += static_cast<double>(m[4 * a + r]) * m[4 * b + r];
            }
            const double error = std::fabs(dot - (a == b ? 1.0 : 0.0));
            // Must come before std::max, which would keep the old worst when compared with NaN and
            // so hide it.
            if (!std::isfinite(error)) {
                return NAN;
            }
            worst = std::max(worst, error);
        }
    }
    return worst;
}

std::string check_dump(const std::string& dump, double tolerance)
{
    if (dump.empty()) {
        return "no dump came";
    }
    float m[16];
    if (!parse_dump(dump, m)) {
        return "not a dump: " + dump;
    }
    // Covers all 16 values; the orthonormality check below reads only the nine of the rotation
    // block.
    for (float v : m) {
        if (!std::isfinite(v)) {
            return "non-finite value in: " + dump;
        }
    }
    const double error = orthonormality_error(m);
    // Negated so that a NaN error fails too; error >= tolerance would let it pass.
    if (!(error < tolerance)) {
        std::ostringstream text;
        text << "rotation block off orthonormal by " << error << " in: " << dump;
        return text.str();
    }
    return std::string();
}

long peak_resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // For a line such as "VmHWM:   1234 kB", stol skips the blanks after the label and stops
        // at the unit, giving 1234.
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

namespace {

// The fields of /proc/PID/stat after the command name, which may itself
// hold spaces and parentheses: field 3 (the state) comes first.
std::vector<std::string> stat_fields(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    // The last parenthesis ends the name even if the name holds one: "42 (a) b) S 1" yields "S",
    // "1". Field n of the file is thus fields[n - 3].
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return fields;
    }
    std::istringstream rest(text.substr(close + 1));
    std::string field;
    while (rest >> field) {
        fields.push_back(field);
    }
    return fields;
}

}  // namespace

long cpu_time_ms(pid_t pid)
{
    const std::vector<std::string> fields = stat_fields(pid);
    if (fields.size() < 13) {
        return -1;
    }
    // utime and stime are fields 14 and 15, in clock ticks.
    const long ticks = std::stol(fields[11]) + std::stol(fields[12]);
    // Multiplies before dividing to keep fractions of a second: at 100 ticks per second, 7 ticks
    // give 70 ms, not 0.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

char process_state(pid_t pid)
{
    const std::vector<std::string> fields = stat_fields(pid);
    return fields.empty() ? '\0' : fields[0][0];
}

}  // namespace viewer_test
