// CPU time of the calling thread: a busy machine stretches wall time, not this.
#pragma once

#include <time.h>

namespace bench_media {

inline double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace bench_media
