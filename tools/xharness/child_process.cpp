// A child process with its output on pipes (or its standard output on a
// pseudo-terminal), read without blocking the test.
#include "xharness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace xharness {

namespace {

using Clock = std::chrono::steady_clock;

// A pseudo-terminal pair, both ends closed on exec, whose output is passed
// through as written: without OPOST a "\n" stays one byte.
void open_raw_terminal(int fds[2])
{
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

}  // namespace

pid_t fork_tied_to_parent()
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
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
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, STDIN_FILENO);
        for (const std::string& e : extra_env) {
            if (e.find('=') == std::string::npos) {
                unsetenv(e.c_str());
            } else {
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
        _exit(127);
    }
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

void ChildProcess::pump(Milliseconds timeout)
{
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const int count = (out_fd_ >= 0 ? 1 : 0) + (err_fd_ >= 0 ? 1 : 0);
    if (count == 0) {
        return;
    }
    if (out_fd_ < 0) {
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
        pump(std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()) + Milliseconds(1));
    }
    return out_;
}

bool ChildProcess::wait_for_stdout(const std::string& needle, Milliseconds timeout, size_t from)
{
    const auto deadline = Clock::now() + timeout;
    while (true) {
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
        pump(Milliseconds(10));
    }
    // Whatever the process wrote before it ended is still in the pipes.
    const auto flush_deadline = Clock::now() + Milliseconds(500);
    while ((out_fd_ >= 0 || err_fd_ >= 0) && Clock::now() < flush_deadline) {
        pump(Milliseconds(10));
    }
    return status_;
}

bool ChildProcess::running()
{
    return wait_exit(Milliseconds(0)) == -1;
}

void ChildProcess::kill_now()
{
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
}

}  // namespace xharness
