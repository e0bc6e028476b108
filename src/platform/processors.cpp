/*
 * Settles the thread count from the environment first, then the affinity mask, then the hardware
 * count.
 */
#include "platform/processors.h"

#include <cstdlib>
#include <sched.h>
#include <thread>

namespace {
constexpr int PROCESSORS_MAX = 64;
}

int platform_processors()
{
    if (const char *v = std::getenv("SVPLOT_THREADS")) {
        const int n = std::atoi(v);
        // A value out of range is ignored, not clamped: 65 falls through to the processors' count.
        if (n >= 1 && n <= PROCESSORS_MAX)
            return n;
    }
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        return n < PROCESSORS_MAX ? n : PROCESSORS_MAX;
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n < PROCESSORS_MAX ? static_cast<int>(n) : PROCESSORS_MAX;
}
