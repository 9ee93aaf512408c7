// The shared record of buffer swaps: a file that the preloaded swap-stamp
// library maps into the measured program and the bench driver maps too. The
// program appends one CLOCK_MONOTONIC time per completed swap; the driver
// reads them as they come, without a system call on either side.
#ifndef TRANSFORM_VIEWER_BENCH_SWAP_LOG_H
#define TRANSFORM_VIEWER_BENCH_SWAP_LOG_H

#include <atomic>
#include <cstdint>

namespace bench {

// The environment variable naming the file, for the preloaded library.
constexpr const char* SWAP_LOG_ENV = "BENCH_SWAP_LOG";

struct SwapLog {
    static constexpr uint32_t CAPACITY = 1u << 16;  // swaps; later ones are counted, not stamped

    std::atomic<uint64_t> count;  // swaps completed so far; stamps[0, count) are valid
    uint64_t padding[7];          // keeps the counter on its own cache line
    int64_t stamps[CAPACITY];     // nanoseconds, CLOCK_MONOTONIC, when each swap returned
};

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the log is shared between processes");

}  // namespace bench

#endif
