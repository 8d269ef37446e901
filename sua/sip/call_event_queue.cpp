#include "sua/sip/call_event_queue.h"

namespace sua::sip {
namespace {

// Inside a callback every queued event may be delivered: waiting for another thread there
// could wait for ourselves.
thread_local int delivery_depth = 0;

}  // namespace

CallEventQueue::CallEventQueue(Deliver deliver, Post post)
    : deliver_(std::move(deliver)), post_(std::move(post)) {}

void CallEventQueue::push(const CallEvent& event, bool from_request) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({event, from_request ? std::this_thread::get_id() : std::thread::id()});
    }
    changed_.notify_all();
    if (!from_request) post_([this] { drain(); });
}

bool CallEventQueue::owns_any(std::thread::id thread) const {
    for (const auto& entry : queue_) {
        if (entry.owner == thread) return true;
    }
    return false;
}

bool CallEventQueue::head_free_for(std::thread::id thread) const {
    if (queue_.empty()) return false;
    const std::thread::id owner = queue_.front().owner;
    return delivery_depth > 0 || owner == std::thread::id() || owner == thread;
}

bool CallEventQueue::take_head(std::thread::id thread, Entry* entry) {
    if (!head_free_for(thread)) return false;
    *entry = queue_.front();
    queue_.pop_front();
    return true;
}

void CallEventQueue::deliver_entry(const Entry& entry) {
    ++delivery_depth;
    deliver_(entry.event);
    --delivery_depth;
    changed_.notify_all();
}

void CallEventQueue::deliver_own() {
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
        std::unique_lock delivering(delivering_);
        std::unique_lock lock(mutex_);
        if (!owns_any(self)) break;
        Entry entry;
        if (take_head(self, &entry)) {
            lock.unlock();
            deliver_entry(entry);
            continue;
        }
        // Another thread's request is ahead of ours; it delivers its events first.
        delivering.unlock();
        changed_.wait(lock, [&] { return head_free_for(self) || !owns_any(self); });
    }
    // Network events queued behind ours were held back; hand them to the worker.
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) post_([this] { drain(); });
}

void CallEventQueue::drain() {
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
        std::lock_guard delivering(delivering_);
        std::unique_lock lock(mutex_);
        Entry entry;
        if (!take_head(self, &entry)) return;
        lock.unlock();
        deliver_entry(entry);
    }
}

}  // namespace sua::sip
