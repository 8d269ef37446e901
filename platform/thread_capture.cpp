/*
 * Collects the register context of every other thread at a crash by sending each a real-time
 * signal whose handler copies the interrupted context into a shared slot. PrepareThreadCapture
 * must run first to install the handler. CaptureOtherThreads then fills g_captured with the target
 * ids, publishes their count through g_asked, signals each thread and polls g_answered until all
 * reply or half a second passes. Each handler finds its slot by kernel thread id, fills it, raises
 * its flag and then pauses for good. The answered slots are packed into g_result, which callers
 * read through `out`.
 */
#include "platform/thread_capture.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

// How long the crashing thread waits for all the others together.
constexpr long kCaptureWaitNs = 500L * 1000 * 1000;

// Zero means PrepareThreadCapture has not run, and CaptureOtherThreads then returns 0 without
// signalling anyone.
int g_captureSignal = 0;
CapturedThread g_captured[kMaxCapturedThreads];
std::atomic<bool> g_answered[kMaxCapturedThreads];
std::atomic<std::size_t> g_asked{0};
// The answered threads, packed at the front.
CapturedThread g_result[kMaxCapturedThreads];

void OnCaptureSignal(int, siginfo_t*, void* context) {
    const auto self = static_cast<std::uint32_t>(syscall(SYS_gettid));
    const std::size_t asked = g_asked.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < asked; ++i) {
        // When an id is listed twice, only the first slot is filled, because the handler never
        // leaves the pause below; the duplicate slot stays unanswered.
        if (g_captured[i].id != self || g_answered[i].load(std::memory_order_relaxed)) continue;
        CapturedThread& slot = g_captured[i];
        std::memcpy(&slot.context, context, sizeof(slot.context));
#if defined(__x86_64__)
        const auto* interrupted = static_cast<const ucontext_t*>(context);
        if (interrupted->uc_mcontext.fpregs) {
            std::memcpy(&slot.fpu, interrupted->uc_mcontext.fpregs, sizeof(slot.fpu));
            // The incoming fpregs points into the signal frame on the thread's own stack, so the
            // copy is repointed at its own fpu field to stay self-contained.
            slot.context.uc_mcontext.fpregs = &slot.fpu;
        }
#endif
        g_answered[i].store(true, std::memory_order_release);
        for (;;) pause();
    }
}

long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000L + now.tv_nsec;
}

bool AllAnswered(std::size_t asked) {
    for (std::size_t i = 0; i < asked; ++i) {
        if (!g_answered[i].load(std::memory_order_acquire)) return false;
    }
    return true;
}

}  // namespace

void PrepareThreadCapture() {
    g_captureSignal = SIGRTMAX - 1;
    struct sigaction action{};
    action.sa_sigaction = OnCaptureSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    // All signals are blocked while the handler runs, so nothing else can run on a captured thread
    // once it has paused.
    sigfillset(&action.sa_mask);
    sigaction(g_captureSignal, &action, nullptr);
}

std::size_t CaptureOtherThreads(const std::uint32_t* ids, std::size_t count, std::uint32_t self,
                                const CapturedThread*& out) {
    out = g_result;
    if (g_captureSignal == 0) return 0;
    std::size_t asked = 0;
    for (std::size_t i = 0; i < count && asked < kMaxCapturedThreads; ++i) {
        if (ids[i] == self) continue;
        g_captured[asked].id = ids[i];
        g_answered[asked].store(false, std::memory_order_relaxed);
        ++asked;
    }
    // The release store publishes every id before any signal goes out; the handler's acquire load
    // then sees them.
    g_asked.store(asked, std::memory_order_release);
    const pid_t process = getpid();
    for (std::size_t i = 0; i < asked; ++i) {
        syscall(SYS_tgkill, process, g_captured[i].id, g_captureSignal);
    }
    const long until = NowNs() + kCaptureWaitNs;
    const timespec pause_between{0, 1000 * 1000};
    while (!AllAnswered(asked) && NowNs() < until) nanosleep(&pause_between, nullptr);
    std::size_t answered = 0;
    for (std::size_t i = 0; i < asked; ++i) {
        if (g_answered[i].load(std::memory_order_acquire)) g_result[answered++] = g_captured[i];
    }
    return answered;
}

}  // namespace platform
