// Call reports in the order the engine produced them, and whose turn it is to deliver them.
//
// The SIP worker owns the queue. Reports from the network are delivered there. A request
// made on another thread takes every queued report when it ends, so that its own reports
// reach the app before it returns (placing a call reports CALLING before the id is handed
// back); the worker delivers nothing more until that thread has delivered them. A request
// made inside a callback gets its reports nested, as a direct call would. One thread at a
// time delivers, so a callback never runs beside another one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "sua/sua.h"

namespace sua::sip {

struct CallEvent {
    enum class Kind { Incoming, State, Media };
    Kind kind = Kind::State;
    CallId call = INVALID_ID;
    AccId acc = INVALID_ID;
    unsigned generation = 0;
    bool final_report = false;  // the DISCONNECTED report; the call is freed after it
    CallInfo info;              // the call as it was when the event happened
};

class CallEventQueue {
public:
    using Reports = std::vector<CallEvent>;
    using Deliver = std::function<void(const CallEvent&)>;
    // Runs work on the worker later.
    using Post = std::function<void(std::function<void()>)>;
    // Receives the reports a request is to deliver on its own thread (maybe none).
    using HandBack = std::function<void(Reports)>;

    CallEventQueue(Deliver deliver, Post post);
    CallEventQueue(const CallEventQueue&) = delete;
    CallEventQueue& operator=(const CallEventQueue&) = delete;

    // Worker only, as every member but deliver().
    void push(const CallEvent& event);
    // Counts the reports pushed so far; a request compares it before and after.
    uint64_t pushed() const { return pushed_; }

    // Ends a request made on thread `requester` that pushed reports after `pushed_before`:
    // hands it every queued report, now or once the thread delivering has finished. A
    // request that pushed none gets none, and so does one made on the worker while another
    // thread delivers (the worker cannot wait; the reports follow when that thread is done).
    void hand_back(std::thread::id requester, uint64_t pushed_before, HandBack hand_back);
    // On the requester's thread: delivers what hand_back gave, then `finished` must run on
    // the worker (when the reports were not empty).
    void deliver(const Reports& reports);
    void finished();

    // The report being delivered on `thread`, or null.
    const CallEvent* being_delivered_on(std::thread::id thread) const;

    // Delivers queued reports on the worker while no other thread has the turn.
    void drain();

private:
    struct Waiting {
        std::thread::id requester;
        HandBack hand_back;
    };

    // Gives the turn and every queued report to `thread`; false when none are queued.
    bool take_all(std::thread::id thread, Reports* reports);
    void pass_turn();
    void deliver_one(const CallEvent& event);

    Deliver deliver_;
    Post post_;
    std::deque<CallEvent> queue_;
    uint64_t pushed_ = 0;
    std::thread::id turn_;  // the thread delivering; default: nobody
    int turns_taken_ = 0;   // nested hand-backs of that thread
    std::deque<Waiting> waiting_;
    // Used only by the thread holding the turn (read on the worker while that thread waits
    // for it): the reports it was handed and has not delivered yet, and the one it delivers.
    std::deque<CallEvent> handed_;
    const CallEvent* delivering_ = nullptr;
};

}  // namespace sua::sip
