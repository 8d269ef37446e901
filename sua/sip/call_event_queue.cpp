#include "sua/sip/call_event_queue.h"

namespace sua::sip {
namespace {

thread_local int delivery_depth = 0;

}  // namespace

CallEventQueue::CallEventQueue(Deliver deliver)
    : deliver_(std::move(deliver)), dispatcher_([this] { dispatch_loop(); }) {}

CallEventQueue::~CallEventQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    dispatcher_.join();
}

void CallEventQueue::push(const CallEvent& event, bool from_request) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({event, from_request ? std::this_thread::get_id() : std::thread::id()});
    }
    changed_.notify_all();
}

bool CallEventQueue::owns_any(std::thread::id thread) const {
    for (const auto& entry : queue_) {
        if (entry.owner == thread) return true;
    }
    return false;
}

bool CallEventQueue::head_free_for(std::thread::id thread) const {
    if (queue_.empty()) return true;
    const std::thread::id owner = queue_.front().owner;
    return owner == std::thread::id() || owner == thread;
}

bool CallEventQueue::take_head(std::thread::id thread, bool nested, Entry* entry) {
    if (queue_.empty() || (!nested && !head_free_for(thread))) return false;
    *entry = queue_.front();
    queue_.pop_front();
    return true;
}

void CallEventQueue::deliver_entry(const Entry& entry) {
    ++delivery_depth;
    deliver_(entry.event);
    --delivery_depth;
}

void CallEventQueue::deliver_own() {
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
        std::unique_lock delivering(delivering_);
        std::unique_lock lock(mutex_);
        const bool nested = delivery_depth > 0;
        if (!owns_any(self)) return;
        Entry entry;
        if (take_head(self, nested, &entry)) {
            lock.unlock();
            deliver_entry(entry);
            changed_.notify_all();
            continue;
        }
        // Another thread's request is ahead of ours; it delivers its events first.
        delivering.unlock();
        changed_.wait(lock, [&] { return head_free_for(self) || !owns_any(self); });
    }
}

void CallEventQueue::dispatch_loop() {
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
        std::unique_lock delivering(delivering_);
        std::unique_lock lock(mutex_);
        Entry entry;
        if (take_head(self, false, &entry)) {
            lock.unlock();
            deliver_entry(entry);
            changed_.notify_all();
            continue;
        }
        if (stopping_) return;
        delivering.unlock();
        changed_.wait(lock, [&] {
            return stopping_ || (!queue_.empty() && queue_.front().owner == std::thread::id());
        });
    }
}

}  // namespace sua::sip
