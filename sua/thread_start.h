// Threads of the engine start here, so that each can leave a crash dump: the crash handler
// runs on an alternate signal stack, and a thread that overflows its own stack has nowhere
// else to run it. Signal stacks are per thread, so every thread needs one of its own.
#pragma once

#include <thread>
#include <utility>

namespace sua {

// Gives the calling thread an alternate signal stack, unless it has one big enough already;
// freed when the thread ends. For threads the engine does not start (sound callbacks), call
// it on their first callback. Cheap after the first call.
void ensure_signal_stack();

// A thread that runs `body` with an alternate signal stack of its own.
template <class Body>
std::thread start_thread(Body&& body) {
    return std::thread([body = std::forward<Body>(body)]() mutable {
        ensure_signal_stack();
        body();
    });
}

}  // namespace sua
