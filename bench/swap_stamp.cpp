// libbench-swap-stamp.so: preloaded into a GLUT program (LD_PRELOAD), it
// wraps glXSwapBuffers and writes the CLOCK_MONOTONIC time at which each
// swap returned into the shared swap log named by $BENCH_SWAP_LOG. The
// program's own calls and output are untouched: the real swap runs first,
// then one clock read and two stores.
#include "swap_log.h"

#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

using SwapFunction = void (*)(Display*, GLXDrawable);

bench::SwapLog* swap_log = nullptr;
SwapFunction real_swap = nullptr;

// Maps the log before main, so that the first swap costs no more than any other.
__attribute__((constructor)) void open_swap_log()
{
    real_swap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    const char* path = std::getenv(bench::SWAP_LOG_ENV);
    if (path == nullptr) {
        return;
    }
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    void* mapped = mmap(nullptr, sizeof(bench::SwapLog), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped != MAP_FAILED) {
        swap_log = static_cast<bench::SwapLog*>(mapped);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    real_swap(dpy, drawable);
    if (swap_log == nullptr) {
        return;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t index = swap_log->count.load(std::memory_order_relaxed);
    if (index < bench::SwapLog::CAPACITY) {
        swap_log->stamps[index] = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    swap_log->count.store(index + 1, std::memory_order_release);  // the stamp is visible first
}
