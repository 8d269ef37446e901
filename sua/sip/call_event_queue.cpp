#include "sua/sip/call_event_queue.h"

namespace sua::sip {

CallEventQueue::CallEventQueue(Deliver deliver, Post post)
    : deliver_(std::move(deliver)), post_(std::move(post)) {}

void CallEventQueue::push(const CallEvent& event) {
    queue_.push_back(event);
    ++pushed_;
    post_([this] { drain(); });
}

bool CallEventQueue::take_all(std::thread::id thread, Reports* reports) {
    if (queue_.empty()) return false;
    reports->assign(queue_.begin(), queue_.end());
    queue_.clear();
    turn_ = thread;
    ++turns_taken_;
    return true;
}

void CallEventQueue::hand_back(std::thread::id requester, uint64_t pushed_before,
                               HandBack hand_back) {
    Reports reports;
    const bool turn_free = turn_ == std::thread::id() || turn_ == requester;
    const bool on_worker = requester == std::this_thread::get_id();
    if (pushed_ == pushed_before || (!turn_free && on_worker)) {
        hand_back(std::move(reports));
        return;
    }
    if (!turn_free) {
        waiting_.push_back({requester, std::move(hand_back)});
        return;
    }
    take_all(requester, &reports);
    hand_back(std::move(reports));
}

// A request made inside a callback delivers the rest of the outer batch before its own.
void CallEventQueue::deliver(const Reports& reports) {
    handed_.insert(handed_.end(), reports.begin(), reports.end());
    while (!handed_.empty()) {
        const CallEvent event = std::move(handed_.front());
        handed_.pop_front();
        deliver_one(event);
    }
}

void CallEventQueue::deliver_one(const CallEvent& event) {
    const CallEvent* outer = delivering_;
    delivering_ = &event;
    deliver_(event);
    delivering_ = outer;
}

void CallEventQueue::finished() {
    if (--turns_taken_ > 0) return;
    turn_ = std::thread::id();
    pass_turn();
}

// Requests that ended while another thread delivered come first, in the order they ended.
void CallEventQueue::pass_turn() {
    while (!waiting_.empty() && turn_ == std::thread::id()) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        Reports reports;
        take_all(next.requester, &reports);
        next.hand_back(std::move(reports));
    }
    if (turn_ == std::thread::id() && !queue_.empty()) post_([this] { drain(); });
}

const CallEvent* CallEventQueue::being_delivered_on(std::thread::id thread) const {
    return thread == turn_ ? delivering_ : nullptr;
}

void CallEventQueue::drain() {
    Reports reports;
    if (turn_ != std::thread::id() || !take_all(std::this_thread::get_id(), &reports)) return;
    deliver(reports);
    finished();
}

}  // namespace sua::sip
