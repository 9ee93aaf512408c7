// bench-driver: the viewer side by side with a bare GLUT program on the same
// libraries. Both run on the driver's own Xvfb, one at a time, several runs
// each in alternating order, with the swap-stamp library preloaded: every
// completed buffer swap is stamped inside the program, so nothing of the
// programs themselves is changed. Real input goes through XTEST. The frame
// cost comes from bench-frame-cost (Google Benchmark). The driver prints one
// table of medians with min and max and the ratio viewer / baseline, writes
// it as Markdown, and plots the input-to-frame latencies with gnuplot.
//
//   bench-driver [--out DIR] [--runs N] [--idle-seconds S] [--latency-events N]
//                [--flood-events N] [--frame-repetitions N] [--env NAME=VALUE]...
//
// --env sets a variable for every measured program, such as
// GALLIUM_DRIVER=softpipe or LP_NUM_THREADS=1, to see where a cost comes from.
#include "swap_log.h"
#include "window_title.h"
#include "xharness.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using xharness::Milliseconds;

constexpr const char* VIEWER_TITLE = VIEWER_WINDOW_TITLE;
constexpr const char* BASELINE_TITLE = "transform-viewer bench baseline";

// Pointer positions on the root window; both windows sit at (0, 0), 640 x 480.
constexpr int DRAG_CENTRE_X = 320;
constexpr int DRAG_CENTRE_Y = 240;
constexpr int PARK_X = 1000;  // outside the window, where each run starts
constexpr int PARK_Y = 800;

struct Options {
    std::string viewer = BENCH_VIEWER_PATH;
    std::string baseline = BENCH_BASELINE_PATH;
    std::string preload = BENCH_PRELOAD_PATH;
    std::string frame_cost = BENCH_FRAME_COST_PATH;
    std::string plot_script = BENCH_PLOT_SCRIPT;
    std::vector<std::string> env;  // NAME=VALUE for every measured program
    std::string out_dir = "bench-results";
    int runs = 5;                // measured runs of each program
    int idle_seconds = 10;       // length of the idle window
    int latency_events = 300;    // paced motion events per run
    int flood_events = 2000;     // unpaced motion events per run
    int frame_repetitions = 21;  // Google Benchmark repetitions of each frame
};

int64_t now_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleep_ms(double ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ms * 1000)));
}

// A fresh swap log in a file that the measured program maps through the
// preloaded library.
class SwapLogFile {
  public:
    explicit SwapLogFile(const std::string& path) : path_(path)
    {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ftruncate(fd, sizeof(bench::SwapLog)) != 0) {
            throw std::runtime_error("cannot create the swap log " + path);
        }
        void* mapped = mmap(nullptr, sizeof(bench::SwapLog), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (mapped == MAP_FAILED) {
            throw std::runtime_error("cannot map the swap log " + path);
        }
        log_ = static_cast<bench::SwapLog*>(mapped);
    }
    ~SwapLogFile()
    {
        munmap(log_, sizeof(bench::SwapLog));
        unlink(path_.c_str());
    }
    SwapLogFile(const SwapLogFile&) = delete;
    SwapLogFile& operator=(const SwapLogFile&) = delete;

    const std::string& path() const { return path_; }
    uint64_t count() const { return log_->count.load(std::memory_order_acquire); }
    int64_t stamp(uint64_t index) const
    {
        if (index >= bench::SwapLog::CAPACITY) {
            throw std::runtime_error("more swaps than the log holds");
        }
        return log_->stamps[index];
    }

    // Waits until more than `count` swaps are logged; false on time-out.
    bool wait_beyond(uint64_t count, Milliseconds timeout) const
    {
        const int64_t deadline = now_ns() + timeout.count() * 1000000;
        while (this->count() <= count) {
            if (now_ns() > deadline) {
                return false;
            }
            sleep_ms(0.25);  // the stamps are taken in the program, so polling adds no error
        }
        return true;
    }

    // Waits until no swap has come for `quiet`, for at most `limit`.
    void wait_quiet(Milliseconds quiet, Milliseconds limit) const
    {
        const int64_t deadline = now_ns() + limit.count() * 1000000;
        uint64_t seen = count();
        int64_t last_change = now_ns();
        while (now_ns() - last_change < quiet.count() * 1000000 && now_ns() < deadline) {
            sleep_ms(1);
            if (count() != seen) {
                seen = count();
                last_change = now_ns();
            }
        }
    }

  private:
    std::string path_;
    bench::SwapLog* log_ = nullptr;
};

// CPU time of every thread of a process so far, nanoseconds (the scheduler's
// own account, far finer than the 10 ms ticks of /proc/PID/stat).
int64_t cpu_time_ns(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        throw std::runtime_error("cannot read " + tasks);
    }
    int64_t total = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        int64_t on_cpu = 0;
        if (stat >> on_cpu) {
            total += on_cpu;
        }
    }
    closedir(dir);
    return total;
}

// Peak resident set size, KiB.
long peak_rss_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    throw std::runtime_error("no VmHWM for process " + std::to_string(pid));
}

// Counts are kept as doubles too, so that every row reads its figure alike.
struct RunResult {
    double startup_ms = 0;
    double startup_frames = 0;  // swaps before the idle window opens
    double idle_frames = 0;
    double idle_cpu_ms = 0;
    double cpu_before_idle_ms = 0;  // everything the program used up to then
    std::vector<double> latency_ms;
    int latency_missed = 0;  // events with no frame within a second
    double flood_frames = 0;
    double flood_tail_ms = 0;  // last event to last frame
    double peak_mib = 0;
};

struct Program {
    std::string label;
    std::vector<std::string> command;
    std::string title;
};

// A point on a circle about the window's centre, `steps` points a turn.
void circle_point(int i, int steps, int radius, int& x, int& y)
{
    const double angle = 2.0 * M_PI * i / steps;
    x = DRAG_CENTRE_X + static_cast<int>(std::lround(radius * std::cos(angle)));
    y = DRAG_CENTRE_Y + static_cast<int>(std::lround(radius * std::sin(angle)));
}

// One run of one program: start-up, idle, paced drag, flood, peak memory.
RunResult measure_run(const Program& program, const Options& options, xharness::XSession& x, const std::string& display)
{
    Display* dpy = x.display();
    const int screen = DefaultScreen(dpy);
    x.move_pointer(PARK_X, PARK_Y);

    SwapLogFile log(options.out_dir + "/swap-log");
    RunResult result;

    std::vector<std::string> env = options.env;
    env.push_back("DISPLAY=" + display);
    env.push_back("LD_PRELOAD=" + options.preload);
    env.push_back(std::string(bench::SWAP_LOG_ENV) + "=" + log.path());
    const int64_t start = now_ns();
    xharness::ChildProcess child(program.command, env);
    if (!log.wait_beyond(0, Milliseconds(20000))) {
        throw std::runtime_error(program.label + ": no frame within 20 s; stderr: " + child.stderr_text());
    }
    result.startup_ms = (log.stamp(0) - start) / 1e6;

    const xharness::Window window = x.wait_for_window(program.title, Milliseconds(10000));
    if (window == 0) {
        throw std::runtime_error(program.label + ": no window titled \"" + program.title + "\"");
    }
    int width;
    int height;
    x.window_size(window, width, height);
    if (width != 640 || height != 480) {  // the comparison holds only for the same window
        throw std::runtime_error(program.label + ": window is " + std::to_string(width) + "x" + std::to_string(height));
    }
    x.focus(window);

    // Idle: the start-up frames are over once nothing is drawn for half a
    // second; then no input at all for the whole window.
    log.wait_quiet(Milliseconds(500), Milliseconds(5000));
    child.drain(Milliseconds(0));
    const uint64_t idle_start_count = log.count();
    result.startup_frames = static_cast<double>(idle_start_count);
    const int64_t idle_start_cpu = cpu_time_ns(child.pid());
    result.cpu_before_idle_ms = idle_start_cpu / 1e6;
    sleep_ms(options.idle_seconds * 1000.0);
    result.idle_cpu_ms = (cpu_time_ns(child.pid()) - idle_start_cpu) / 1e6;
    result.idle_frames = static_cast<double>(log.count() - idle_start_count);

    // A drag: press inside the window, then paced motion events, each sent
    // when the program has drawn the previous one and gone back to waiting.
    constexpr int PACED_STEPS = 60;  // points a turn, about 10 pixels apart
    constexpr int PACED_RADIUS = 100;
    int px;
    int py;
    circle_point(0, PACED_STEPS, PACED_RADIUS, px, py);
    x.move_pointer(px, py);
    x.button_down(1);
    log.wait_quiet(Milliseconds(200), Milliseconds(2000));
    for (int i = 1; i <= options.latency_events; i++) {
        circle_point(i, PACED_STEPS, PACED_RADIUS, px, py);
        const uint64_t before = log.count();
        const int64_t sent = now_ns();
        x.move_pointer(px, py);
        if (log.wait_beyond(before, Milliseconds(1000))) {
            result.latency_ms.push_back((log.stamp(before) - sent) / 1e6);
        } else {
            result.latency_missed++;
        }
        sleep_ms(10);  // a person's pace, and the program back in its wait
    }
    log.wait_quiet(Milliseconds(200), Milliseconds(2000));

    // A flood: every event flushed at once, with no wait for frames.
    constexpr int FLOOD_STEPS = 600;  // points a turn: consecutive points differ by a pixel or more
    constexpr int FLOOD_RADIUS = 150;
    const uint64_t flood_start_count = log.count();
    for (int i = 1; i <= options.flood_events; i++) {
        circle_point(i, FLOOD_STEPS, FLOOD_RADIUS, px, py);
        XTestFakeMotionEvent(dpy, screen, px, py, CurrentTime);
        XFlush(dpy);
    }
    XSync(dpy, False);  // the server has made every event by now
    const int64_t last_event = now_ns();
    log.wait_quiet(Milliseconds(500), Milliseconds(30000));
    const uint64_t flood_end_count = log.count();
    result.flood_frames = static_cast<double>(flood_end_count - flood_start_count);
    if (flood_end_count > flood_start_count) {
        result.flood_tail_ms = (log.stamp(flood_end_count - 1) - last_event) / 1e6;
    }
    x.button_up(1);

    result.peak_mib = peak_rss_kib(child.pid()) / 1024.0;

    x.focus(window);
    x.key("Escape");
    if (child.wait_exit(Milliseconds(5000)) == -1) {
        std::fprintf(stderr, "bench: %s did not quit on Escape; killed\n", program.label.c_str());
        child.kill_now();
    }
    return result;  // the program's output was read and is dropped here
}

struct Summary {
    double median = NAN;
    double min = NAN;
    double max = NAN;
};

Summary summarise(std::vector<double> values)
{
    Summary s;
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const double position = fraction * (values.size() - 1);
    const size_t below = static_cast<size_t>(position);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - below);
}

std::string format_value(double v, int decimals)
{
    if (std::isnan(v)) {
        return "n/a";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

std::string format_summary(const Summary& s, int decimals)
{
    return format_value(s.median, decimals) + " (" + format_value(s.min, decimals) + " - " +
           format_value(s.max, decimals) + ")";
}

// How a row's figures are judged against its goal.
enum class Goal { NONE, RATIO_1_10, RATIO_1_5, AT_MOST_BASELINE, TAIL_50_MS, ZERO, UNDER_10_MS };

struct Row {
    std::string name;
    Summary viewer;
    Summary baseline;
    Summary reference;  // the baseline that draws one triangle
    int decimals;
    Goal goal;
};

double ratio(const Row& row)
{
    return row.viewer.median / row.baseline.median;
}

std::string ratio_text(const Row& row)
{
    if (std::isnan(row.viewer.median) || std::isnan(row.baseline.median)) {
        return "n/a";
    }
    if (row.baseline.median == 0) {
        return row.viewer.median == 0 ? "-" : "inf";
    }
    return format_value(ratio(row), 2);
}

std::string goal_text(const Row& row)
{
    const double v = row.viewer.median;
    bool met;
    std::string text;
    switch (row.goal) {
    case Goal::RATIO_1_10:
        text = "<= 1.10 x";
        met = ratio(row) <= 1.10;
        break;
    case Goal::RATIO_1_5:
        text = "<= 1.5 x";
        met = ratio(row) <= 1.5;
        break;
    case Goal::AT_MOST_BASELINE:
        text = "<= baseline";
        met = v <= row.baseline.median;
        break;
    case Goal::TAIL_50_MS:
        text = "<= 50 ms";
        met = row.viewer.max <= 50;
        break;
    case Goal::ZERO:
        text = "0";
        met = row.viewer.max == 0;
        break;
    case Goal::UNDER_10_MS:
        text = "< 10 ms";
        met = row.viewer.max < 10;
        break;
    default:
        return "";
    }
    if (std::isnan(v)) {
        return text;
    }
    return text + (met ? ": met" : ": missed");
}

// The table as Markdown; it reads as well in a terminal.
std::string render_table(const std::vector<Row>& rows)
{
    std::vector<std::vector<std::string>> cells = {{"row", "viewer: median (min - max)", "baseline: median (min - max)",
                                                    "viewer / baseline", "goal", "one-triangle baseline: median"}};
    for (const Row& row : rows) {
        cells.push_back({row.name, format_summary(row.viewer, row.decimals), format_summary(row.baseline, row.decimals),
                         ratio_text(row), goal_text(row), format_value(row.reference.median, row.decimals)});
    }
    std::vector<size_t> widths(cells[0].size(), 0);
    for (const auto& line : cells) {
        for (size_t c = 0; c < line.size(); c++) {
            widths[c] = std::max(widths[c], line[c].size());
        }
    }
    std::ostringstream out;
    for (size_t r = 0; r < cells.size(); r++) {
        out << "|";
        for (size_t c = 0; c < cells[r].size(); c++) {
            out << " " << cells[r][c] << std::string(widths[c] - cells[r][c].size(), ' ') << " |";
        }
        out << "\n";
        if (r == 0) {
            out << "|";
            for (size_t c = 0; c < widths.size(); c++) {
                const bool left = c == 0 || c == 4;  // names and goals read from the left
                out << (left ? ":" : "-") << std::string(widths[c], '-') << (left ? "-" : ":") << "|";
            }
            out << "\n";
        }
    }
    return out.str();
}

std::vector<double> collect(const std::vector<RunResult>& runs, double RunResult::*field)
{
    std::vector<double> values;
    values.reserve(runs.size());
    for (const RunResult& run : runs) {
        values.push_back(run.*field);
    }
    return values;
}

std::vector<double> all_latencies(const std::vector<RunResult>& runs)
{
    std::vector<double> values;
    for (const RunResult& run : runs) {
        values.insert(values.end(), run.latency_ms.begin(), run.latency_ms.end());
    }
    return values;
}

Summary one_value(double v)
{
    return Summary{v, v, v};
}

// Runs bench-frame-cost and returns each benchmark's per-repetition wall
// times, and under "NAME/cpu" its CPU times (µs).
std::map<std::string, std::vector<double>> measure_frame_cost(const Options& options)
{
    const std::string samples = options.out_dir + "/frame-cost-samples.txt";
    xharness::ChildProcess child({options.frame_cost, "--samples=" + samples,
                                  "--benchmark_repetitions=" + std::to_string(options.frame_repetitions),
                                  "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2",
                                  "--benchmark_color=false"},
                                 options.env);
    const int status = child.wait_exit(Milliseconds(600000));
    std::ofstream(options.out_dir + "/frame-cost.txt") << child.stdout_text() << child.stderr_text();
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("bench-frame-cost failed:\n" + child.stderr_text());
    }
    std::map<std::string, std::vector<double>> times;
    std::ifstream in(samples);
    std::string name;
    double wall;
    double cpu;
    while (in >> name >> wall >> cpu) {
        times[name].push_back(wall);
        times[name + "/cpu"].push_back(cpu);
    }
    return times;
}

// Latency samples sorted, with their cumulative fraction, for the plot.
void write_distribution(const std::string& path, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::ofstream out(path);
    out << "# input to frame (ms)\tfraction of events at or below\n";
    for (size_t i = 0; i < values.size(); i++) {
        out << values[i] << "\t" << static_cast<double>(i + 1) / values.size() << "\n";
    }
}

// Hands the medians and the data files to the gnuplot script.
bool plot_latency(const Options& options, const std::string& png, const Summary& viewer, const Summary& baseline,
                  const Summary& triangle, double x_max)
{
    const std::string command = "gnuplot -e \"data_dir='" + options.out_dir + "'; out='" + png +
                                "'; viewer_median=" + format_value(viewer.median, 3) +
                                "; baseline_median=" + format_value(baseline.median, 3) +
                                "; triangle_median=" + format_value(triangle.median, 3) +
                                "; x_max=" + format_value(x_max, 3) + "\" '" + options.plot_script + "'";
    return std::system(command.c_str()) == 0;
}

void usage(const char* name)
{
    std::fprintf(stderr,
                 "usage: %s [--out DIR] [--runs N] [--idle-seconds S] [--latency-events N] [--flood-events N]\n"
                 "          [--frame-repetitions N] [--env NAME=VALUE]...\n",
                 name);
}

bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--out") {
            options.out_dir = value;
        } else if (arg == "--runs") {
            options.runs = std::stoi(value);
        } else if (arg == "--idle-seconds") {
            options.idle_seconds = std::stoi(value);
        } else if (arg == "--latency-events") {
            options.latency_events = std::stoi(value);
        } else if (arg == "--flood-events") {
            options.flood_events = std::stoi(value);
        } else if (arg == "--env" && value.find('=') != std::string::npos) {
            options.env.push_back(value);
        } else if (arg == "--frame-repetitions") {
            options.frame_repetitions = std::stoi(value);
        } else {
            return false;
        }
    }
    return options.runs > 0 && options.idle_seconds >= 0 && options.latency_events > 0 && options.flood_events > 0 &&
           options.frame_repetitions > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        if (!parse_options(argc, argv, options)) {
            usage(argv[0]);
            return 2;
        }
    } catch (const std::exception&) {
        usage(argv[0]);
        return 2;
    }
    mkdir(options.out_dir.c_str(), 0755);

    enum { VIEWER, BASELINE, TRIANGLE, PROGRAMS };
    const Program programs[PROGRAMS] = {
        {"viewer", {options.viewer}, VIEWER_TITLE},
        {"baseline", {options.baseline}, BASELINE_TITLE},
        {"one-triangle baseline", {options.baseline, "--triangle"}, BASELINE_TITLE},
    };
    std::vector<RunResult> runs[PROGRAMS];
    std::map<std::string, std::vector<double>> frame_times;

    try {
        xharness::XvfbServer server;
        xharness::XSession x(server.display());
        std::fprintf(stderr, "bench: Xvfb on %s; %d runs of each of %d programs, about %d s a run\n",
                     server.display().c_str(), options.runs, PROGRAMS, options.idle_seconds + 6);

        // One run of each first, thrown away, so the file cache is warm for all.
        for (const Program& program : programs) {
            measure_run(program, options, x, server.display());
        }

        // The order turns round from run to run, so a slow spell on the
        // machine falls on every program alike.
        for (int r = 0; r < options.runs; r++) {
            for (int k = 0; k < PROGRAMS; k++) {
                const int p = (r + k) % PROGRAMS;
                std::fprintf(stderr, "bench: run %d/%d: %s\n", r + 1, options.runs, programs[p].label.c_str());
                RunResult result = measure_run(programs[p], options, x, server.display());
                if (result.latency_missed > 0) {
                    std::fprintf(stderr, "bench: %s: %d motion events drew no frame within 1 s\n",
                                 programs[p].label.c_str(), result.latency_missed);
                }
                runs[p].push_back(std::move(result));
            }
        }
        std::fprintf(stderr, "bench: frame cost (Google Benchmark, %d repetitions)\n", options.frame_repetitions);
        frame_times = measure_frame_cost(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }

    // Every run's own figures, for a closer look.
    {
        std::ofstream raw(options.out_dir + "/runs.tsv");
        raw << "program\tstartup_ms\tstartup_frames\tidle_frames\tidle_cpu_ms\tcpu_before_idle_ms"
               "\tlatency_median_ms\tlatency_missed\tflood_frames\tflood_tail_ms\tpeak_mib\n";
        for (int p = 0; p < PROGRAMS; p++) {
            for (const RunResult& r : runs[p]) {
                raw << programs[p].label << "\t" << r.startup_ms << "\t" << r.startup_frames << "\t" << r.idle_frames
                    << "\t" << r.idle_cpu_ms << "\t" << r.cpu_before_idle_ms << "\t" << summarise(r.latency_ms).median
                    << "\t" << r.latency_missed << "\t" << r.flood_frames << "\t" << r.flood_tail_ms << "\t"
                    << r.peak_mib << "\n";
            }
        }
    }

    std::vector<double> latency[PROGRAMS];
    for (int p = 0; p < PROGRAMS; p++) {
        latency[p] = all_latencies(runs[p]);
    }
    // A row from one figure of every run of each program.
    const auto per_run = [&](const std::string& name, double RunResult::*field, int decimals, Goal goal) {
        return Row{name,
                   summarise(collect(runs[VIEWER], field)),
                   summarise(collect(runs[BASELINE], field)),
                   summarise(collect(runs[TRIANGLE], field)),
                   decimals,
                   goal};
    };
    const auto frame_cost = [&](const std::string& name, const std::string& viewer_benchmark, const std::string& suffix,
                                Goal goal) {
        return Row{name,
                   summarise(frame_times[viewer_benchmark + suffix]),
                   summarise(frame_times["clear_and_swap" + suffix]),
                   summarise(frame_times["clear_triangle_and_swap" + suffix]),
                   0,
                   goal};
    };
    const std::string idle = std::to_string(options.idle_seconds);
    const std::vector<Row> rows = {
        per_run("start-up to first swap (ms)", &RunResult::startup_ms, 1, Goal::RATIO_1_10),
        {"input to frame (ms), " + std::to_string(options.latency_events) + " events a run", summarise(latency[VIEWER]),
         summarise(latency[BASELINE]), summarise(latency[TRIANGLE]), 2, Goal::RATIO_1_10},
        {"input to frame, 95th percentile (ms)", one_value(percentile(latency[VIEWER], 0.95)),
         one_value(percentile(latency[BASELINE], 0.95)), one_value(percentile(latency[TRIANGLE], 0.95)), 2, Goal::NONE},
        frame_cost("frame cost, at rest (us)", "draw_frame_at_rest", "", Goal::RATIO_1_5),
        frame_cost("frame cost, during a drag (us)", "draw_frame_dragging", "", Goal::RATIO_1_5),
        frame_cost("frame cost, at rest: CPU of all threads (us)", "draw_frame_at_rest", "/cpu", Goal::NONE),
        per_run("flood: frames for " + std::to_string(options.flood_events) + " events", &RunResult::flood_frames, 0,
                Goal::AT_MOST_BASELINE),
        per_run("flood: last event to last frame (ms)", &RunResult::flood_tail_ms, 1, Goal::TAIL_50_MS),
        per_run("idle " + idle + " s: frames", &RunResult::idle_frames, 0, Goal::ZERO),
        per_run("idle " + idle + " s: CPU time (ms)", &RunResult::idle_cpu_ms, 2, Goal::UNDER_10_MS),
        per_run("peak memory, VmHWM (MiB)", &RunResult::peak_mib, 1, Goal::RATIO_1_10),
    };
    const std::string table = render_table(rows);
    std::ofstream(options.out_dir + "/table.md") << table;
    std::printf("\n%s\n", table.c_str());

    write_distribution(options.out_dir + "/latency-viewer.dat", latency[VIEWER]);
    write_distribution(options.out_dir + "/latency-baseline.dat", latency[BASELINE]);
    write_distribution(options.out_dir + "/latency-triangle.dat", latency[TRIANGLE]);
    const std::string png = options.out_dir + "/bench-input-to-frame.png";
    // The slowest 1 % of events, stragglers from other work on the machine,
    // would stretch the axis well past the body of the distributions.
    double x_max = 0;
    for (const std::vector<double>& l : latency) {
        x_max = std::max(x_max, 1.25 * percentile(l, 0.99));
    }
    if (!plot_latency(options, png, summarise(latency[VIEWER]), summarise(latency[BASELINE]),
                      summarise(latency[TRIANGLE]), x_max)) {
        std::fprintf(stderr, "bench: gnuplot failed; no plot (scripts/setup.sh bench installs it)\n");
        return 1;
    }
    std::printf("Plot: %s\nTable, per-run figures and raw samples: %s/\n", png.c_str(), options.out_dir.c_str());
    return 0;
}
