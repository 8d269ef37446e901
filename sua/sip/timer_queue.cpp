#include "sua/sip/timer_queue.h"

namespace sua::sip {

TimerId TimerQueue::schedule(Clock::duration delay, std::function<void()> action) {
    const TimerId id = ++last_id_;
    const Clock::time_point due = Clock::now() + delay;
    timers_.emplace(std::make_pair(due, id), std::move(action));
    due_of_.emplace(id, due);
    return id;
}

void TimerQueue::cancel(TimerId id) {
    auto found = due_of_.find(id);
    if (found == due_of_.end()) return;
    timers_.erase(std::make_pair(found->second, id));
    due_of_.erase(found);
}

Clock::duration TimerQueue::time_to_next(Clock::duration idle) const {
    if (timers_.empty()) return idle;
    const Clock::duration left = timers_.begin()->first.first - Clock::now();
    if (left < Clock::duration::zero()) return Clock::duration::zero();
    return left < idle ? left : idle;
}

void TimerQueue::run_due() {
    const Clock::time_point now = Clock::now();
    // One at a time, so that an action may cancel a timer that is due as well.
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
        auto first = timers_.begin();
        due_of_.erase(first->first.second);
        std::function<void()> action = std::move(first->second);
        timers_.erase(first);
        action();
    }
}

void TimerQueue::clear() {
    timers_.clear();
    due_of_.clear();
}

}  // namespace sua::sip
