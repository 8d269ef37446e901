// The registers of the other threads at a crash: each is interrupted by a signal whose handler
// records its context and then keeps the thread still, so its stack holds while it is read.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr std::size_t kMaxCapturedThreads = 64;

struct CapturedThread {
    std::uint32_t id = 0;
    ucontext_t context{};
#if defined(__x86_64__)
    _libc_fpstate fpu{};  // context.uc_mcontext.fpregs points here once captured
#endif
};

// Sets up the signal the capture uses. Call once, outside any signal handler.
void PrepareThreadCapture();

// Interrupts the listed threads but `self` (up to kMaxCapturedThreads) and waits a bounded time
// for them. Fills `out` with those that answered; returns how many did. They stay stopped until
// the process ends. A thread that blocks the signal is left out.
std::size_t CaptureOtherThreads(const std::uint32_t* ids, std::size_t count, std::uint32_t self,
                                const CapturedThread*& out);

}  // namespace platform
