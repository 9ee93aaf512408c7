// The built viewer when the display is missing or goes away, and when a
// drag runs far outside its window: it must fail cleanly or carry on with
// finite matrices, never crash, hang or spin.
#include "reliability_support.h"
#include "viewer_session.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace viewer_test {
namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since)
{
    return static_cast<long>(std::chrono::duration_cast<Milliseconds>(Clock::now() - since).count());
}

// A display number on which nothing answers, held for the test's life: X
// servers, Xvfb -displayfd included, skip a number whose lock file names a
// live process, so no server of a test running alongside can take it.
class UnusedDisplay {
  public:
    UnusedDisplay()
    {
        for (int n = 1000; n < 2000; n++) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) {
                continue;  // a socket is there, perhaps live
            }
            const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0) {
                continue;  // held by a server, or by another test
            }
            char pid[16];
            const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
            const bool written = write(fd, pid, static_cast<size_t>(length)) == length;
            close(fd);
            if (!written) {
                unlink(lock.c_str());
                continue;
            }
            lock_ = lock;
            name_ = ":" + std::to_string(n);
            return;
        }
        throw std::runtime_error("no free display number in 1000..1999");
    }
    ~UnusedDisplay() { unlink(lock_.c_str()); }
    UnusedDisplay(const UnusedDisplay&) = delete;
    UnusedDisplay& operator=(const UnusedDisplay&) = delete;

    const std::string& name() const { return name_; }

  private:
    std::string lock_;
    std::string name_;
};

struct NoDisplayCase {
    const char* name;
    bool display_from_option;  // -display on the command line, or DISPLAY
    bool empty;                // an empty name, or that of a dead server
};

// Test names carry the case's name, not its bytes.
void PrintTo(const NoDisplayCase& c, std::ostream* out)
{
    *out << c.name;
}

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, GlutReportsItAndTheViewerExitsAtOnce)
{
    const NoDisplayCase& c = GetParam();
    const UnusedDisplay unused;
    const std::string display = c.empty ? std::string() : unused.name();
    std::vector<std::string> command = {VIEWER_PATH};
    // DISPLAY is always set, so the test's own display never leaks in.
    std::vector<std::string> env = {"DISPLAY=" + (c.display_from_option ? std::string() : display)};
    if (c.display_from_option) {
        command.push_back("-display");
        command.push_back(display);
    }

    const auto start = Clock::now();
    xharness::ChildProcess viewer(command, env);
    // At once: it must not sit waiting, asleep with nothing to do, nor
    // spend more than a little CPU time; on a loaded machine the wall time
    // it takes says little.
    xharness::Patience patience;
    patience.workers = {viewer.pid()};
    patience.idle = Milliseconds(2000);
    patience.limit = Milliseconds(60000);
    int status = -1;
    const xharness::Waited waited = viewer.wait_exit(patience, &status);
    const long took = elapsed_ms(start);

    ASSERT_TRUE(waited) << "still running " << waited.describe() << "; stderr: " << viewer.stderr_text();
    EXPECT_LT(waited.cpu_ms, 2000) << "CPU time used before the exit";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; stderr: " << viewer.stderr_text();
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(viewer.stdout_text(), "");
    // freeglut's own words, naming the display it tried.
    EXPECT_NE(viewer.stderr_text().find("freeglut"), std::string::npos) << viewer.stderr_text();
    EXPECT_NE(viewer.stderr_text().find("failed to open display '" + display + "'"), std::string::npos)
        << viewer.stderr_text();
    RecordProperty("exit_ms", std::to_string(took));
}

INSTANTIATE_TEST_SUITE_P(Reliability, NoDisplay,
                         ::testing::Values(NoDisplayCase{"EmptyDisplayVariable", false, true},
                                           NoDisplayCase{"DisplayVariableNamesNoServer", false, false},
                                           NoDisplayCase{"DisplayOptionNamesNoServer", true, false}),
                         [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

TEST(ServerLoss, ViewerExitsSoonNonZeroAndWithoutSpinningWhenTheServerDiesMidDrag)
{
    ViewerSession session;
    const pid_t pid = session.viewer().pid();

    session.move_to(320, 240);
    session.x().button_down(1);
    for (int i = 1; i <= 20; i++) {
        session.move_to(320 + 7 * i, 240 - 3 * i);
    }
    ASSERT_EQ(check_dump(session.dump_matrix()), "");  // the drag is live

    const long cpu_before = cpu_time_ms(pid);
    const auto killed = Clock::now();
    session.server().kill_now();

    // Watch it until it is a zombie: its CPU time is still readable then.
    // It must neither hang, asleep with nothing to do, nor spin: on a
    // loaded machine the wall time it takes says little, so what counts is
    // how long it sits idle and how much CPU time it burns. An orderly exit
    // takes a few milliseconds of CPU, or, under ASan, a few hundred of leak
    // checking.
    constexpr long IDLE_LIMIT_MS = 2000;
    constexpr long CPU_LIMIT_MS = 1500;
    xharness::ProcessWatch watch({pid});  // with the leak checker, a process of its own
    long cpu_after = cpu_before;
    auto last_busy = Clock::now();
    while (elapsed_ms(last_busy) < IDLE_LIMIT_MS && cpu_after - cpu_before <= CPU_LIMIT_MS &&
           elapsed_ms(killed) < 60000) {
        const char state = process_state(pid);
        const long cpu = cpu_time_ms(pid);
        if (cpu >= 0) {
            cpu_after = cpu;
        }
        if (state == 'Z' || state == 0) {
            break;
        }
        if (watch.busy()) {
            last_busy = Clock::now();
        }
        std::this_thread::sleep_for(Milliseconds(5));
    }
    const long took = elapsed_ms(killed);
    const long idle = elapsed_ms(last_busy);
    const int status = session.viewer().wait_exit(Milliseconds(100));
    const long cpu_used = cpu_after - cpu_before;

    ASSERT_NE(status, -1) << "still running " << took << " ms after the server died, " << cpu_used
                          << " ms of CPU used, idle for the last " << idle << " ms";
    EXPECT_NE(status, 0) << "exited cleanly as if nothing had happened";
    EXPECT_LT(cpu_used, CPU_LIMIT_MS) << "CPU " << cpu_used << " ms in " << took << " ms";
    RecordProperty("exit_ms", std::to_string(took));
    RecordProperty("cpu_ms", std::to_string(cpu_used));
    std::printf("server killed mid-drag: exit after %ld ms, %ld ms CPU, status %s %d; stderr:\n%s\n", took, cpu_used,
                WIFEXITED(status) ? "exit" : "signal", WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status),
                session.viewer().stderr_text().c_str());
}

// The harness's own connection when its server dies. Xlib's default on a
// lost connection ends the whole process, test and all; a session must
// notice, answer with empty results and be destroyed, and the process carry
// on with a new server.
TEST(ServerLoss, HarnessSessionOutlivesItsServer)
{
    struct Case {
        const char* name;
        bool used_after_death;  // calls made before the destructor's
    } cases[] = {{"destroyed at once", false}, {"used, then destroyed", true}};
    for (const Case& c : cases) {
        auto server = std::make_unique<xharness::XvfbServer>();
        auto x = std::make_unique<xharness::XSession>(server->display());
        const xharness::Window root = x->root();
        ASSERT_FALSE(x->grab(root).rgb.empty()) << c.name;
        server->kill_now();
        if (c.used_after_death) {
            x->move_pointer(10, 10);
            EXPECT_FALSE(x->connected()) << c.name;
            x->key("m");
            x->button_down(1);
            EXPECT_TRUE(x->grab(root).rgb.empty()) << c.name;
            EXPECT_EQ(x->wait_for_window("anything", Milliseconds(5000)), 0u) << c.name;
            int width = -1;
            int height = -1;
            x->window_size(root, width, height);
            EXPECT_EQ(width, 0) << c.name;
        } else {
            EXPECT_TRUE(x->connected()) << c.name;  // nothing has tried the connection yet
        }
        x.reset();  // closing a dead connection
        server.reset();

        xharness::XvfbServer next;
        xharness::XSession y(next.display());
        EXPECT_TRUE(y.connected()) << c.name;
        EXPECT_FALSE(y.grab(y.root()).rgb.empty()) << c.name;
    }
}

// The harness's waits follow the work of the processes they name: they
// outlast a worker that keeps busy past the idle time, give up soon on one
// that sits idle (asleep, or stopped as a hung viewer would be) or has
// ended, and say what they saw.
TEST(Waits, FollowTheWorkersAndSayWhyTheyGaveUp)
{
    struct Case {
        const char* name;
        std::vector<std::string> worker;
        bool stop;           // SIGSTOP the worker first
        long done_after_ms;  // when the awaited thing comes; -1 never
        bool ok;
        const char* description;  // in describe() when it gives up
    } cases[] = {
        {"busy past the idle time", {"sh", "-c", "while :; do :; done"}, false, 4500, true, ""},
        {"asleep", {"sleep", "60"}, false, -1, false, "then sat idle for"},
        {"stopped", {"sh", "-c", "while :; do :; done"}, true, -1, false, "then sat idle for"},
        {"ended", {"true"}, false, -1, false, "then had all ended"},
    };
    for (const Case& c : cases) {
        xharness::ChildProcess worker(c.worker, {});
        if (c.stop) {
            kill(worker.pid(), SIGSTOP);
        }
        xharness::Patience patience;
        patience.workers = {worker.pid()};
        patience.idle = Milliseconds(3000);
        const auto start = Clock::now();
        const xharness::Waited waited = xharness::wait_until(
            patience, [&] { return c.done_after_ms >= 0 && elapsed_ms(start) >= c.done_after_ms; },
            [&](Milliseconds step) {
                worker.pass(step);
                worker.running();  // reaps an ended worker, as a wait for its exit would
            });
        EXPECT_EQ(waited.ok, c.ok) << c.name << ": " << waited.describe();
        if (!c.ok) {
            EXPECT_NE(waited.describe().find(c.description), std::string::npos) << c.name << ": " << waited.describe();
            // Soon after the idle time, not at the limit.
            EXPECT_LT(waited.took.count(), 30000) << c.name << ": " << waited.describe();
        }
        if (c.stop) {
            kill(worker.pid(), SIGCONT);
        }
    }
}

// A viewer that stops answering (here held with SIGSTOP): the wait for its
// dump gives up once it and its server have sat idle, and the failure says
// what was awaited, for how long, and what came.
TEST(Waits, ADumpThatDoesNotComeIsReportedWithWhatCame)
{
    ViewerRun run;
    kill(run.viewer().pid(), SIGSTOP);
    ::testing::TestPartResultArray failures;
    std::string dump;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        dump = run.dump_matrix();
    }
    kill(run.viewer().pid(), SIGCONT);
    EXPECT_EQ(dump, "");
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("no dump came for `m` after "), std::string::npos) << message;
    EXPECT_NE(message.find("then sat idle for"), std::string::npos) << message;
    EXPECT_NE(message.find("output since the key: ''"), std::string::npos) << message;
    // Let go, it answers: the queued `m`, or the next one.
    EXPECT_EQ(check_dump(run.dump_matrix()), "");
    std::printf("a dump that did not come: %s\n", message.c_str());
}

// A screen much larger than the window, which is placed in the middle, so
// the pointer can go thousands of pixels past each edge.
constexpr int SCREEN = 8192;

struct Placement {
    const char* name;
    int x;
    int y;
    int width;
    int height;
};

void PrintTo(const Placement& p, std::ostream* out)
{
    *out << p.width << "x" << p.height << "+" << p.x << "+" << p.y;
}

class FarDrag : public ::testing::TestWithParam<Placement> {};

TEST_P(FarDrag, EveryDumpStaysFiniteAndARotation)
{
    const Placement& p = GetParam();
    Launch launch;
    launch.screen = std::to_string(SCREEN) + "x" + std::to_string(SCREEN) + "x24";
    ViewerRun run(launch);
    run.place(p.x, p.y, p.width, p.height);

    // Window pixels of the screen's corners and edge midpoints, all far
    // outside the window (negative beyond the top and left).
    const int left = -p.x;
    const int top = -p.y;
    const int right = SCREEN - 1 - p.x;
    const int bottom = SCREEN - 1 - p.y;
    const int mid_x = p.width / 2;
    const int mid_y = p.height / 2;
    const int targets[][2] = {{left, mid_y},  {left, top},     {mid_x, top},    {right, top},
                              {right, mid_y}, {right, bottom}, {mid_x, bottom}, {left, bottom},
                              {right, top},   {left, bottom},  {mid_x, mid_y}};

    run.pointer_at(mid_x, mid_y);
    run.x().button_down(1);
    int from_x = mid_x;
    int from_y = mid_y;
    int dumps = 0;
    for (const auto& target : targets) {
        // Big jumps, then the last stretch one pixel at a time, where the
        // lifted points lie far out on the ball's flat sheet.
        for (int i = 1; i <= 8; i++) {
            run.pointer_at(from_x + (target[0] - from_x) * i / 8, from_y + (target[1] - from_y) * i / 8);
        }
        for (int i = 0; i < 8; i++) {
            run.pointer_at(target[0] + (i % 2), target[1] - (i / 2) % 2);
        }
        from_x = target[0];
        from_y = target[1];
        const std::string problem = check_dump(run.dump_matrix());
        ASSERT_EQ(problem, "") << "after dragging to (" << target[0] << ", " << target[1] << ")";
        dumps++;
    }
    run.x().button_up(1);
    // Later dumps, after the release and after more input, stay sound.
    ASSERT_EQ(check_dump(run.dump_matrix()), "");
    run.x().key("Left");
    run.x().key("Up");
    ASSERT_EQ(check_dump(run.dump_matrix()), "");
    EXPECT_EQ(run.quit(), 0) << run.viewer().stderr_text();
    EXPECT_EQ(dumps, 11);
}

INSTANTIATE_TEST_SUITE_P(Reliability, FarDrag,
                         ::testing::Values(Placement{"FullSizeWindowMidScreen", 3776, 3856, 640, 480},
                                           Placement{"OnePixelWindowMidScreen", 4096, 4096, 1, 1},
                                           Placement{"ThinWindowAtTheCorner", 0, 0, 1, 480},
                                           Placement{"LargeWindowOffCentre", 1000, 2000, 6000, 4000}),
                         [](const ::testing::TestParamInfo<Placement>& info) { return info.param.name; });

}  // namespace
}  // namespace viewer_test
