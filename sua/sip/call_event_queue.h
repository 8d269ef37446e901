// Delivers call callbacks in the order the engine produced them, never under the engine
// lock. Events produced by an API request are delivered on the requesting thread before the
// request returns (so placing a call reports CALLING before the id is handed back); events
// from the network are delivered through `post`, which runs work on the SIP worker once the
// lock is released. A callback that makes a request of its own gets that request's events
// nested, as a direct call would.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "sua/sua.h"

namespace sua::sip {

struct CallEvent {
    enum class Kind { Incoming, State, Media };
    Kind kind = Kind::State;
    CallId call = INVALID_ID;
    AccId acc = INVALID_ID;
    unsigned generation = 0;
    bool final_report = false;  // the DISCONNECTED report; the call is freed after it
    // The call as it was when the event happened; its callback sees the call so.
    InvState state = INV_STATE_NULL;
    int last_status = 0;
    CallMediaStatus media_status = CALL_MEDIA_NONE;
};

class CallEventQueue {
public:
    using Deliver = std::function<void(const CallEvent&)>;
    using Post = std::function<void(std::function<void()>)>;

    CallEventQueue(Deliver deliver, Post post);
    CallEventQueue(const CallEventQueue&) = delete;
    CallEventQueue& operator=(const CallEventQueue&) = delete;

    // from_request: the event belongs to the calling thread's running request.
    void push(const CallEvent& event, bool from_request);
    // Ends the calling thread's request: delivers the queue up to its last event here.
    void deliver_own();
    // Delivers the events that no running request holds back.
    void drain();

private:
    struct Entry {
        CallEvent event;
        std::thread::id owner;  // default id: anyone may deliver it
    };

    bool owns_any(std::thread::id thread) const;
    bool head_free_for(std::thread::id thread) const;
    // Pops the head when this thread may deliver it. Needs mutex_.
    bool take_head(std::thread::id thread, Entry* entry);
    void deliver_entry(const Entry& entry);

    Deliver deliver_;
    Post post_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> queue_;
    std::recursive_mutex delivering_;  // one delivery at a time, nested ones on the same thread
};

}  // namespace sua::sip
