// bench-frame-cost: the time to draw one frame to completion at 640 x 480 on
// the machine's Mesa driver, on a private Xvfb: the viewer's draw_frame (as
// it stands after start-up, and in the middle of a drag) against a bare
// clear and swap, and a clear, one small triangle and a swap. Every iteration ends with glFinish, so the clock stops
// only when the frame is really done.
//
//   bench-frame-cost [--samples=FILE] [--frames=N] [Google Benchmark flags...]
//
// With --samples, each repetition's mean time per frame is also written to
// FILE as "name wall_us cpu_us" lines, for the bench driver's table. The CPU
// time is the whole process's: llvmpipe rasterizes on threads of its own.
// With --frames, every benchmark draws exactly N frames, as instruction
// counting (bench/count_frame_instructions.sh) needs.
#include "scene.h"
#include "xharness.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int WINDOW_WIDTH = 640;  // pixels, as the viewer asks for
constexpr int WINDOW_HEIGHT = 480;

void clear_and_swap(benchmark::State& state)
{
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glutSwapBuffers();
        glFinish();
    }
}

// The least a frame that draws anything costs: one small triangle.
void clear_triangle_and_swap(benchmark::State& state)
{
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glBegin(GL_TRIANGLES);  // in clip space: a few pixels near the centre
        glVertex2f(0.0f, 0.0f);
        glVertex2f(0.02f, 0.0f);
        glVertex2f(0.0f, 0.02f);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glutSwapBuffers();
        glFinish();
    }
}

void draw_frame_at_rest(benchmark::State& state)
{
    scene.is_rotating = false;
    for (auto _ : state) {
        draw_frame();
        glFinish();
    }
}

// During a drag every frame also rebuilds the working matrix.
void draw_frame_dragging(benchmark::State& state)
{
    scene.is_rotating = true;
    for (auto _ : state) {
        draw_frame();
        glFinish();
    }
    scene.is_rotating = false;
}

// The console report, plus each repetition's wall and CPU time per frame.
class SampleReporter : public benchmark::ConsoleReporter {
  public:
    explicit SampleReporter(FILE* samples) : samples_(samples) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        if (samples_ == nullptr) {
            return;
        }
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double to_microseconds = 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::fprintf(samples_, "%s %.3f %.3f\n", run.run_name.function_name.c_str(),
                         run.GetAdjustedRealTime() * to_microseconds, run.GetAdjustedCPUTime() * to_microseconds);
        }
        std::fflush(samples_);
    }

  private:
    FILE* samples_;
};

// Runs f with standard output sent to /dev/null: start-up prints the matrix.
template <typename F> void without_stdout(F f)
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
    f();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

// Every frame benchmark, timed by the wall clock and by the whole process's
// CPU time; with frames > 0, each runs exactly that many frames.
void register_frames(long frames)
{
    const std::pair<const char*, void (*)(benchmark::State&)> all[] = {
        {"clear_and_swap", clear_and_swap},
        {"clear_triangle_and_swap", clear_triangle_and_swap},
        {"draw_frame_at_rest", draw_frame_at_rest},
        {"draw_frame_dragging", draw_frame_dragging},
    };
    for (const auto& [name, function] : all) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, function);
        b->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
        if (frames > 0) {
            b->Iterations(frames);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::string samples_path;
    long frames = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "--samples=", 10) == 0) {
            samples_path = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--frames=", 9) == 0 && std::atol(argv[i] + 9) > 0) {
            frames = std::atol(argv[i] + 9);
        } else {
            std::fprintf(stderr, "bench-frame-cost: unknown argument %s\n", argv[i]);
            return 2;
        }
    }

    std::unique_ptr<xharness::XvfbServer> server;
    try {
        server = std::make_unique<xharness::XvfbServer>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-frame-cost: %s\n", e.what());
        return 1;
    }
    setenv("DISPLAY", server->display().c_str(), 1);

    // The viewer's own window set-up and start-up, then its first reshape.
    int glut_argc = 1;
    char name[] = "bench-frame-cost";
    char* glut_argv[] = {name, nullptr};
    create_window(&glut_argc, glut_argv);
    glutDisplayFunc([] {});
    for (int i = 0; i < 20; i++) {  // lets the window be mapped
        glutMainLoopEvent();
        usleep(10000);  // 10 ms
    }
    without_stdout([] { setup_scene(scene.window_width, scene.window_height); });
    on_reshape(WINDOW_WIDTH, WINDOW_HEIGHT);

    FILE* samples = nullptr;
    if (!samples_path.empty()) {
        samples = std::fopen(samples_path.c_str(), "w");
        if (samples == nullptr) {
            std::fprintf(stderr, "bench-frame-cost: cannot write %s\n", samples_path.c_str());
            return 1;
        }
    }
    register_frames(frames);
    SampleReporter reporter(samples);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (samples != nullptr) {
        std::fclose(samples);
    }
    glutDestroyWindow(scene.window_id);
    glutExit();  // closes the display before the server goes away
    return 0;
}
