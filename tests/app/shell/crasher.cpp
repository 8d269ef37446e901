// A program that crashes as its argument asks, with the phone's crash handler installed the
// way the phone installs it, and threads started the way the engine starts them. It prints
// "<thread id> <fault address>" before a fault (0 for a stack overflow).
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sua/thread_start.h"

namespace {

// A write to a page that forbids it: a real fault, with no undefined behaviour in the source.
void FaultOnProtectedPage() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::printf("%ld %p\n", static_cast<long>(syscall(SYS_gettid)), page);
    std::fflush(stdout);
    *static_cast<volatile int*>(page) = 1;
}

// Recursion that never ends, with a frame the compiler cannot fold away.
int Overflow(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) return 0;
    return Overflow(depth + 1) + frame[0];
}

// The stack's own fault: the handler has no room left on it.
void OverflowTheStack() {
    std::printf("%ld 0\n", static_cast<long>(syscall(SYS_gettid)));
    std::fflush(stdout);
    Overflow(0);
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "main") == 0) FaultOnProtectedPage();
    if (std::strcmp(mode, "worker") == 0) std::thread(FaultOnProtectedPage).join();
    if (std::strcmp(mode, "worker_overflow") == 0) sua::start_thread(OverflowTheStack).join();
    if (std::strcmp(mode, "abort") == 0) std::abort();
    return 3;
}
