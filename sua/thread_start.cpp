#include "sua/thread_start.h"

#include <signal.h>

#include <cstddef>
#include <memory>

namespace sua {
namespace {

// Room for the crash handler to write its dump, as on the main thread.
constexpr std::size_t kSignalStackBytes = 64 * 1024;

class ThreadSignalStack {
public:
    ThreadSignalStack() {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
            current.ss_size >= kSignalStackBytes) {
            return;
        }
        memory_ = std::make_unique<unsigned char[]>(kSignalStackBytes);
        stack_t own{};
        own.ss_sp = memory_.get();
        own.ss_size = kSignalStackBytes;
        if (sigaltstack(&own, nullptr) != 0) memory_.reset();
    }
    // The stack must not be in use by the kernel once its memory is gone.
    ~ThreadSignalStack() {
        if (!memory_) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

private:
    std::unique_ptr<unsigned char[]> memory_;
};

}  // namespace

void ensure_signal_stack() { thread_local ThreadSignalStack stack; }

}  // namespace sua
