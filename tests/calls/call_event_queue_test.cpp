// Order and place of delivery of call reports.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "sua/sip/call_event_queue.h"

namespace sua::sip {
namespace {

// Collects delivered events; `post` only queues work until run_posted(), as the worker would.
class Recorder {
public:
    CallEventQueue queue{[this](const CallEvent& event) { on_event(event); },
                         [this](std::function<void()> work) { posted.push_back(std::move(work)); }};

    void run_posted() {
        while (!posted.empty()) {
            auto work = std::move(posted.front());
            posted.pop_front();
            work();
        }
    }

    std::vector<CallId> delivered;
    std::vector<std::thread::id> threads;
    std::function<void(const CallEvent&)> on_delivery;
    std::deque<std::function<void()>> posted;

private:
    void on_event(const CallEvent& event) {
        delivered.push_back(event.call);
        threads.push_back(std::this_thread::get_id());
        if (on_delivery) on_delivery(event);
    }
};

CallEvent event_of(CallId call) { return CallEvent{CallEvent::Kind::State, call}; }

TEST(CallEventQueue, RequestEventsArriveBeforeTheRequestReturnsAndKeepOrder) {
    Recorder recorder;
    recorder.queue.push(event_of(1), false);  // from the network, queued first
    recorder.queue.push(event_of(2), true);
    recorder.queue.push(event_of(3), true);
    recorder.queue.push(event_of(4), false);  // behind the request's events
    recorder.queue.deliver_own();
    EXPECT_EQ(recorder.delivered, (std::vector<CallId>{1, 2, 3}));
    recorder.run_posted();
    EXPECT_EQ(recorder.delivered, (std::vector<CallId>{1, 2, 3, 4}));
}

TEST(CallEventQueue, NetworkEventsWaitForAnotherThreadsRequest) {
    Recorder recorder;
    std::thread requester([&] {
        recorder.queue.push(event_of(1), true);
        recorder.queue.push(event_of(2), false);
    });
    requester.join();
    recorder.run_posted();  // the worker must not overtake the request's event
    EXPECT_TRUE(recorder.delivered.empty());
}

TEST(CallEventQueue, RequestInsideACallbackIsDeliveredNested) {
    Recorder recorder;
    recorder.on_delivery = [&](const CallEvent& event) {
        if (event.call != 1) return;
        recorder.queue.push(event_of(10), true);  // the callback answers the call
        recorder.queue.deliver_own();
        recorder.delivered.push_back(-1);  // marks the request's return
    };
    recorder.queue.push(event_of(1), false);
    recorder.queue.push(event_of(2), false);
    recorder.run_posted();
    EXPECT_EQ(recorder.delivered, (std::vector<CallId>{1, 2, 10, -1}));
}

}  // namespace
}  // namespace sua::sip
