// Order and place of delivery of call reports.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "sua/sip/call_event_queue.h"

namespace sua::sip {
namespace {

// Collects delivered events; the test's thread plays the worker: `post` only queues work
// until run_posted().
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
    std::function<void(const CallEvent&)> on_delivery;
    std::deque<std::function<void()>> posted;

private:
    void on_event(const CallEvent& event) {
        delivered.push_back(event.call);
        if (on_delivery) on_delivery(event);
    }
};

CallEvent event_of(CallId call) {
    CallEvent event;
    event.call = call;
    return event;
}

// Ids of threads other than the test's, which plays the worker; distinct from each other.
std::vector<std::thread::id> other_threads(size_t count) {
    std::vector<std::thread> others;
    for (size_t i = 0; i < count; ++i) others.emplace_back([] {});
    std::vector<std::thread::id> ids;
    for (std::thread& other : others) {
        ids.push_back(other.get_id());
        other.join();
    }
    return ids;
}

std::thread::id another_thread() { return other_threads(1)[0]; }

// Ends a request on `requester` that pushed `calls`; returns what it was handed, if anything yet.
std::optional<CallEventQueue::Reports> request(Recorder& recorder, std::thread::id requester,
                                               std::vector<CallId> calls) {
    const uint64_t before = recorder.queue.pushed();
    for (CallId call : calls) recorder.queue.push(event_of(call));
    auto handed = std::make_shared<std::optional<CallEventQueue::Reports>>();
    recorder.queue.hand_back(requester, before,
                             [handed](CallEventQueue::Reports reports) { *handed = std::move(reports); });
    return *handed;
}

std::vector<CallId> calls_of(const CallEventQueue::Reports& reports) {
    std::vector<CallId> calls;
    for (const CallEvent& event : reports) calls.push_back(event.call);
    return calls;
}

TEST(CallEventQueue, ARequestTakesItsReportsAndThoseBeforeThemWhileNetworkReportsWait) {
    Recorder recorder;
    recorder.queue.push(event_of(1));  // from the network, queued first
    const auto handed = request(recorder, another_thread(), {2, 3});
    ASSERT_TRUE(handed);
    EXPECT_EQ(calls_of(*handed), (std::vector<CallId>{1, 2, 3}));
    recorder.queue.push(event_of(4));  // arrives while the requester delivers
    recorder.run_posted();             // the worker must not overtake the request's reports
    EXPECT_TRUE(recorder.delivered.empty());
    recorder.queue.deliver(*handed);
    recorder.queue.finished();
    recorder.run_posted();
    EXPECT_EQ(recorder.delivered, (std::vector<CallId>{1, 2, 3, 4}));
}

TEST(CallEventQueue, ARequestThatReportsNothingTakesNothing) {
    Recorder recorder;
    recorder.queue.push(event_of(1));
    const auto handed = request(recorder, another_thread(), {});
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->empty());
    recorder.run_posted();
    EXPECT_EQ(recorder.delivered, (std::vector<CallId>{1}));
}

TEST(CallEventQueue, ASecondThreadsRequestWaitsForTheFirstToDeliver) {
    Recorder recorder;
    const std::vector<std::thread::id> requesters = other_threads(2);
    const auto first = request(recorder, requesters[0], {1});
    ASSERT_TRUE(first);
    auto second = std::make_shared<std::optional<CallEventQueue::Reports>>();
    const uint64_t before = recorder.queue.pushed();
    recorder.queue.push(event_of(2));
    recorder.queue.hand_back(requesters[1], before,
                             [second](CallEventQueue::Reports reports) { *second = std::move(reports); });
    EXPECT_FALSE(*second);
    recorder.queue.deliver(*first);
    recorder.queue.finished();
    ASSERT_TRUE(*second);
    EXPECT_EQ(calls_of(**second), (std::vector<CallId>{2}));
}

TEST(CallEventQueue, RequestInsideACallbackIsDeliveredNestedAfterWhatCameBefore) {
    Recorder recorder;
    recorder.on_delivery = [&](const CallEvent& event) {
        if (event.call != 1) return;
        // The callback answers the call, on the worker itself.
        const auto handed = request(recorder, std::this_thread::get_id(), {10});
        ASSERT_TRUE(handed);
        recorder.queue.deliver(*handed);
        recorder.queue.finished();
        recorder.delivered.push_back(-1);  // marks the request's return
    };
    recorder.queue.push(event_of(1));
    recorder.queue.push(event_of(2));
    recorder.run_posted();
    EXPECT_EQ(recorder.delivered, (std::vector<CallId>{1, 2, 10, -1}));
}

TEST(CallEventQueue, TheReportBeingDeliveredIsKnownOnlyOnItsThread) {
    Recorder recorder;
    const CallEvent* seen_here = nullptr;
    const CallEvent* seen_elsewhere = nullptr;
    const std::thread::id elsewhere = another_thread();
    recorder.on_delivery = [&](const CallEvent&) {
        seen_here = recorder.queue.being_delivered_on(std::this_thread::get_id());
        seen_elsewhere = recorder.queue.being_delivered_on(elsewhere);
    };
    recorder.queue.push(event_of(7));
    recorder.run_posted();
    ASSERT_NE(seen_here, nullptr);
    EXPECT_EQ(seen_here->call, 7);
    EXPECT_EQ(seen_elsewhere, nullptr);
    EXPECT_EQ(recorder.queue.being_delivered_on(std::this_thread::get_id()), nullptr);
}

}  // namespace
}  // namespace sua::sip
