// A child process with its output on pipes (or its standard output on a
// pseudo-terminal), read without blocking the test.
#include "xharness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace xharness {

namespace {

using Clock = std::chrono::steady_clock;

// A pseudo-terminal pair, both ends closed on exec, whose output is passed
// through as written: without OPOST a "\n" stays one byte.
void open_raw_terminal(int fds[2])
{
    // openpty puts the master in fds[0] and the slave in fds[1], the same read end, write end
    // order as pipe2, so the caller can treat both kinds alike.
    if (openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    termios settings{};
    tcgetattr(fds[1], &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(fds[1], TCSANOW, &settings);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

// A process's (or thread's) state letter and its user plus system CPU
// time in clock ticks, from a /proc/.../stat file; false if unreadable. The
// command name in parentheses may hold spaces: the state comes after it.
bool read_stat(const std::string& path, char& state, long long& ticks)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    // The last parenthesis is the one to look for, since the name itself may contain one. A file
    // that could not be opened leaves the text empty and also ends here, which is how a process
    // that is gone gets reported.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    // Field 3 is the state; 14 and 15 are utime and stime.
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 3) {
            state = field[0];
        } else if (i == 14) {
            utime = std::stoll(field);
        } else if (i == 15) {
            stime = std::stoll(field);
        }
    }
    ticks = utime + stime;
    return true;
}

std::string seconds(Milliseconds ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms.count()) / 1000.0);
    return text;
}

Milliseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<Milliseconds>(Clock::now() - start);
}

// Samples between two looks at the workers while waiting.
constexpr Milliseconds STEP(20);
// Samples in a row with nothing going on, for a wait until idle.
constexpr int QUIET_SAMPLES = 3;

}  // namespace

std::string Waited::describe() const
{
    std::string text =
        "after " + seconds(took) + ", in which the workers used " + seconds(Milliseconds(cpu_ms)) + " of CPU time";
    if (ended) {
        return text + ", then had all ended";
    }
    if (at_limit) {
        return text + ", still busy at the limit";
    }
    return text + ", then sat idle for " + seconds(idle);
}

// The first sample finds no earlier ticks and so counts each process's whole life as just used.
// Resetting the total makes cpu_ms() start from here, while the ticks kept by that sample remain
// as the baseline.
ProcessWatch::ProcessWatch(std::vector<pid_t> pids) : pids_(std::move(pids))
{
    ticks_per_second_ = sysconf(_SC_CLK_TCK);
    busy();
    used_ticks_ = 0;
}

// Walks the process tree from pid, recording ticks as it goes. A process that is gone or a zombie
// gets no entry in the map, and busy() relies on that absence to tell that a worker has ended.
bool ProcessWatch::sample(pid_t pid, std::map<pid_t, long long>& ticks, int depth) const
{
    const std::string dir = "/proc/" + std::to_string(pid);
    char state = 0;
    long long own = 0;
    if (!read_stat(dir + "/stat", state, own) || state == 'Z' || state == 'X') {
        return false;  // gone, or ended and not yet reaped
    }
    ticks[pid] = own;  // the process's stat counts every thread's time
    bool runnable = false;
    DIR* tasks = opendir((dir + "/task").c_str());
    if (tasks == nullptr) {
        return false;
    }
    std::vector<pid_t> children;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        // The main thread may wait on a worker thread: look at each.
        const std::string task = dir + "/task/" + entry->d_name;
        char thread_state = 0;
        long long thread_ticks = 0;
        if (read_stat(task + "/stat", thread_state, thread_ticks) && (thread_state == 'R' || thread_state == 'D')) {
            runnable = true;
        }
        // The kernel lists children under the thread that forked them, so the main thread's list
        // alone would miss some.
        std::ifstream list(task + "/children");
        for (pid_t child; list >> child;) {
            children.push_back(child);
        }
    }
    closedir(tasks);
    // The watched process is at depth 0, so this reaches four generations below it.
    if (depth < 4) {
        for (const pid_t child : children) {
            // The call must stand left of the ||. The other way round, one runnable process would
            // short-circuit the rest and their ticks would go unrecorded.
            runnable = sample(child, ticks, depth + 1) || runnable;
        }
    }
    return runnable;
}

bool ProcessWatch::busy()
{
    std::map<pid_t, long long> ticks;
    bool runnable = false;
    for (const pid_t pid : pids_) {
        runnable = sample(pid, ticks, 0) || runnable;
    }
    // Time used since the last sample by the processes seen both times, and
    // all of a new one's.
    long long used = 0;
    for (const auto& [pid, now] : ticks) {
        const auto before = ticks_.find(pid);
        // With 120 ticks before and 150 now this adds 30; a process first seen at 8 adds 8. A
        // count that went down, as when a pid is reused, adds nothing rather than a negative
        // amount.
        used += std::max(0LL, now - (before == ticks_.end() ? 0 : before->second));
    }
    used_ticks_ += used;
    ticks_ = std::move(ticks);
    // Only the pids given to the constructor count here, not their descendants. With no pids at
    // all this is true from the first sample.
    ended_ = true;
    for (const pid_t pid : pids_) {
        ended_ = ended_ && ticks_.count(pid) == 0;
    }
    // The ticks catch a process that ran between two samples but happened to be asleep at both.
    return runnable || used > 0;
}

// The order of the checks matters: a condition that already holds succeeds without waiting, even
// with no time left or all workers gone. `done` can be called again after it has returned true, so
// it must tolerate that.
Waited wait_until(const Patience& patience, const std::function<bool()>& done,
                  const std::function<void(Milliseconds)>& pass)
{
    const auto start = Clock::now();
    ProcessWatch watch(patience.workers);
    auto last_busy = start;
    Waited waited;
    while (true) {
        if (done()) {
            waited.ok = true;
            break;
        }
        if (watch.all_ended()) {
            // What they wrote before they ended may still be in a pipe.
            for (int look = 0; look < 25 && !done(); look++) {
                // At most 25 steps of 20 ms, about half a second, for output that is still to be
                // read.
                pass(STEP);
            }
            waited.ok = done();
            waited.ended = !waited.ok;
            break;
        }
        if (since(start) >= patience.limit) {
            waited.at_limit = true;
            break;
        }
        if (since(last_busy) >= patience.idle) {
            break;
        }
        pass(STEP);
        // Any activity restarts the idle period, so slow but steady work is stopped only by the
        // limit.
        if (watch.busy()) {
            last_busy = Clock::now();
        }
    }
    waited.took = since(start);
    waited.idle = since(last_busy);
    waited.cpu_ms = watch.cpu_ms();
    return waited;
}

// Needs three quiet samples in a row, about 60 ms, and one busy sample starts the count again.
// Workers that have all ended count as idle, so that is a success too.
Waited wait_idle(const Patience& patience, const std::function<void(Milliseconds)>& pass)
{
    const auto start = Clock::now();
    ProcessWatch watch(patience.workers);
    int quiet = 0;
    Waited waited;
    while (quiet < QUIET_SAMPLES && !watch.all_ended()) {
        if (since(start) >= patience.limit) {
            waited.at_limit = true;
            break;
        }
        pass(STEP);
        quiet = watch.busy() ? 0 : quiet + 1;
    }
    waited.ok = !waited.at_limit;
    waited.ended = watch.all_ended();
    waited.took = since(start);
    waited.cpu_ms = watch.cpu_ms();
    return waited;
}

pid_t fork_tied_to_parent()
{
    // Taken before the fork: a child that asked for its parent later could already see the process
    // that adopted it.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // The request survives exec. On Linux it is tied to the thread that forked, so the signal
        // also comes when that thread ends, even if the process lives on.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);  // the parent died before the line above
        }
    }
    return pid;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                           Output output)
{
    int out[2];  // read end, write end
    int err[2];
    if (output == Output::Terminal) {
        open_raw_terminal(out);
    } else if (pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = fork_tied_to_parent();
    if (pid_ == 0) {
        // dup2 does not copy the close-on-exec flag, so the standard streams stay open over exec
        // while the original descriptors close.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, STDIN_FILENO);
        for (const std::string& e : extra_env) {
            if (e.find('=') == std::string::npos) {
                unsetenv(e.c_str());
            } else {
                // putenv keeps the pointer instead of copying the text. That holds here because
                // the child's copy of extra_env stays untouched until exec replaces the process.
                putenv(const_cast<char*>(e.c_str()));
            }
        }
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when exec failed, so a program that cannot be started shows up as exit code
        // 127 and not as an exception. _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    // While the parent held a write end open, its reads would never see the end of the output.
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
}

ChildProcess::~ChildProcess()
{
    kill_now();
    if (out_fd_ >= 0) {
        close(out_fd_);
    }
    if (err_fd_ >= 0) {
        close(err_fd_);
    }
}

// One poll and at most one read of 4096 bytes per stream, so callers loop. A descriptor of -1
// marks a stream that has ended.
void ChildProcess::pump(Milliseconds timeout)
{
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const int count = (out_fd_ >= 0 ? 1 : 0) + (err_fd_ >= 0 ? 1 : 0);
    if (count == 0) {
        return;
    }
    if (out_fd_ < 0) {
        // With one stream left only the first slot is polled, so standard error moves there.
        fds[0] = fds[1];
    }
    if (poll(fds, count, static_cast<int>(timeout.count())) <= 0) {
        return;
    }
    for (int i = 0; i < count; i++) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        std::string& sink = fds[i].fd == out_fd_ ? out_ : err_;
        if (n > 0) {
            sink.append(buffer, static_cast<size_t>(n));
        } else {
            // An error ends the stream just as end of file does: a terminal's master reports EIO,
            // not 0, once the slave side is closed.
            int& fd = fds[i].fd == out_fd_ ? out_fd_ : err_fd_;
            close(fd);
            fd = -1;
        }
    }
}

const std::string& ChildProcess::read_stdout_until_size(size_t bytes, Milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (out_.size() < bytes && Clock::now() < deadline && (out_fd_ >= 0 || err_fd_ >= 0)) {
        // The cast rounds down, so with 0.4 ms left poll would get 0 and the loop would spin; the
        // extra millisecond makes it block.
        pump(std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()) + Milliseconds(1));
    }
    return out_;
}

bool ChildProcess::wait_for_stdout(const std::string& needle, Milliseconds timeout, size_t from)
{
    const auto deadline = Clock::now() + timeout;
    while (true) {
        // Searches again from `from` after each read, so a needle split over two reads is found.
        if (out_.size() >= from && out_.find(needle, from) != std::string::npos) {
            return true;
        }
        if (Clock::now() >= deadline || (out_fd_ < 0 && err_fd_ < 0)) {
            return false;
        }
        pump(std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()) + Milliseconds(1));
    }
}

const std::string& ChildProcess::drain(Milliseconds quiet)
{
    const auto deadline = Clock::now() + quiet;
    while (Clock::now() < deadline && (out_fd_ >= 0 || err_fd_ >= 0)) {
        pump(std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()) + Milliseconds(1));
    }
    return out_;
}

int ChildProcess::wait_exit(Milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!reaped_) {
        const pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            break;
        }
        if (Clock::now() >= deadline) {
            return -1;
        }
        // Reading while waiting keeps a child from blocking forever on a full pipe, which would
        // stop it from ending.
        pump(Milliseconds(10));
    }
    // Whatever the process wrote before it ended is still in the pipes.
    const auto flush_deadline = Clock::now() + Milliseconds(500);
    // Bounded, because a process the child started may still hold the pipes open.
    while ((out_fd_ >= 0 || err_fd_ >= 0) && Clock::now() < flush_deadline) {
        pump(Milliseconds(10));
    }
    // This is the raw status from waitpid: exit code 127 comes back as 127 * 256 = 32512, to be
    // taken apart with WIFEXITED and the like.
    return status_;
}

void ChildProcess::pass(Milliseconds step)
{
    if (out_fd_ < 0 && err_fd_ < 0) {
        // pump() returns at once with both streams closed, and the wait loops would then spin.
        std::this_thread::sleep_for(step);
    } else {
        pump(step);
    }
}

Waited ChildProcess::read_stdout_until_size(size_t bytes, const Patience& patience)
{
    return wait_until(
        patience, [&] { return out_.size() >= bytes; }, [this](Milliseconds step) { pass(step); });
}

Waited ChildProcess::wait_for_stdout(const std::string& needle, const Patience& patience, size_t from)
{
    return wait_until(
        patience, [&] { return out_.size() >= from && out_.find(needle, from) != std::string::npos; },
        [this](Milliseconds step) { pass(step); });
}

Waited ChildProcess::wait_idle(const Patience& patience)
{
    return xharness::wait_idle(patience, [this](Milliseconds step) { pass(step); });
}

Waited ChildProcess::wait_exit(const Patience& patience, int* status)
{
    const auto ended = [this] {
        // Reaps at most once and remembers it, so repeated calls are harmless and status_ stays as
        // it was.
        if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
            reaped_ = true;
        }
        return reaped_;
    };
    Waited waited = wait_until(patience, ended, [this](Milliseconds step) { pass(step); });
    if (waited) {
        wait_exit(Milliseconds(0));  // reads what is left in the pipes
        if (status != nullptr) {
            *status = status_;
        }
    }
    return waited;
}

// Not a pure query: it reaps a child that has ended and then may spend up to 500 ms emptying the
// pipes.
bool ChildProcess::running()
{
    return wait_exit(Milliseconds(0)) == -1;
}

void ChildProcess::kill_now()
{
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
}

}  // namespace xharness
