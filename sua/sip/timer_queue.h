// One-shot timers of the SIP worker. Not thread-safe: the engine lock guards it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <utility>

namespace sua::sip {

using Clock = std::chrono::steady_clock;
using TimerId = unsigned long;
constexpr TimerId kNoTimer = 0;

class TimerQueue {
public:
    TimerId schedule(Clock::duration delay, std::function<void()> action);
    void cancel(TimerId id);
    // Time until the earliest timer, or `idle` when there is none.
    Clock::duration time_to_next(Clock::duration idle) const;
    // Runs every timer that is due; a timer scheduled meanwhile waits for the next call.
    void run_due();
    void clear();

private:
    // Keyed by due time, then by id so that timers due together run in scheduling order.
    std::map<std::pair<Clock::time_point, TimerId>, std::function<void()>> timers_;
    std::map<TimerId, Clock::time_point> due_of_;
    TimerId last_id_ = kNoTimer;
};

}  // namespace sua::sip
