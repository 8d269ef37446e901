// Runs the GUI thread's queued work in a test until a condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "uikit/kit.h"

// Runs the kit's queued work until `done`; false once `limit` has passed. The kit's own queue, so
// it serves the headless kit and look tests that moved the kit onto GTK alike.
inline bool RunPostedWorkUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (uikit::RunPostedWork() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
