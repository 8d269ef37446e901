#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sua/media/capture_queue.h"

namespace sua::media {
namespace {

using Clock = CaptureQueue::Clock;
using namespace std::chrono_literals;

constexpr unsigned kSamples = 4;
constexpr auto kFrameTime = 20ms;
constexpr int kNone = -1;

// Frames are told apart by the value of their samples.
void push(CaptureQueue& queue, int value, Clock::time_point arrived = {}) {
    const std::vector<int16_t> frame(kSamples, static_cast<int16_t>(value));
    queue.push(frame.data(), arrived);
}

int take(CaptureQueue& queue) {
    const int16_t* frame = queue.take();
    return frame ? frame[0] : kNone;
}

struct TrimCase {
    const char* name;
    unsigned ahead;               // frames pushed before the first
    std::vector<unsigned> pushes;  // before each take, repeated
    unsigned takes;
    std::set<int> dropped;
};

class CaptureQueueTrim : public testing::TestWithParam<TrimCase> {};

// Counts the frames that never came out: only a backlog that stood a whole window is trimmed.
TEST_P(CaptureQueueTrim, DropsOnlyABacklogThatStands) {
    const TrimCase& c = GetParam();
    CaptureQueue queue(kSamples, kFrameTime);
    int pushed = 0;
    for (unsigned i = 0; i < c.ahead; ++i) push(queue, pushed++);
    std::vector<int> taken;
    for (unsigned i = 0; i < c.takes; ++i) {
        for (unsigned n = 0; n < c.pushes[i % c.pushes.size()]; ++n) push(queue, pushed++);
        taken.push_back(take(queue));
    }
    for (int frame = take(queue); frame != kNone; frame = take(queue)) taken.push_back(frame);

    std::set<int> dropped;
    for (int frame = 0; frame < pushed; ++frame) dropped.insert(frame);
    int last = kNone;
    for (int frame : taken) {
        if (frame == kNone) continue;
        EXPECT_GT(frame, last) << "frames come out in order";
        last = frame;
        dropped.erase(frame);
    }
    EXPECT_EQ(dropped, c.dropped);
}

constexpr unsigned kWindow = CaptureQueue::kTrimWindow;
constexpr int kLast = static_cast<int>(kWindow) - 1;  // the frame due at the window's last take

INSTANTIATE_TEST_SUITE_P(
    Arrivals, CaptureQueueTrim,
    testing::Values(TrimCase{"OnePerTake", 0, {1}, 3 * kWindow, {}},
                    TrimCase{"InPairs", 0, {2, 0}, 3 * kWindow, {}},
                    TrimCase{"LateThenInPairs", 0, {0, 2}, 3 * kWindow, {}},
                    TrimCase{"OneAheadForGood", 1, {1}, 3 * kWindow, {kLast}},
                    TrimCase{"ThreeAheadForGood", 3, {1}, 3 * kWindow, {kLast, kLast + 1, kLast + 2}},
                    TrimCase{"AheadForLessThanAWindow", 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 3 * kWindow, {}},
                    // A server with 200 ms periods hands ten frames over at once.
                    TrimCase{"TenAtOnce", 0, {10, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3 * kWindow + 5, {}},
                    TrimCase{"BeyondCapacity", CaptureQueue::kCapacity + 2, {0}, 3 * kWindow, {0, 1}}),
    [](const testing::TestParamInfo<TrimCase>& param_info) { return std::string(param_info.param.name); });

// The playback side waits for the next capture with nothing queued, or once what it would take
// has stood half a frame time at each of several frames in a row.
TEST(CaptureQueue, WaitsForTheNextCaptureOnlyWhenTheLastKeepsStandingHalfAFrame) {
    constexpr unsigned kInARow = CaptureQueue::kLateInARow;
    struct Case {
        const char* what;
        std::vector<Clock::duration> ages;  // of the newest frame at each ask
        bool waits;                         // at the last ask
    };
    const std::vector<Clock::duration> late(kInARow, 10ms);
    std::vector<Clock::duration> interrupted = late;
    interrupted[kInARow / 2] = 5ms;
    const Case cases[] = {
        {"just come", {5ms}, false},
        {"half a frame old once", {10ms}, false},
        {"half a frame old, in a row", late, true},
        {"half a frame old, but not in a row", interrupted, false},
    };
    const Clock::time_point now = Clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureQueue queue(kSamples, kFrameTime);
        bool waits = false;
        for (Clock::duration age : c.ages) {
            push(queue, 0, now - age);
            waits = queue.wait_for_next(now);
            take(queue);
        }
        EXPECT_EQ(waits, c.waits);
    }
    CaptureQueue empty(kSamples, kFrameTime);
    EXPECT_TRUE(empty.wait_for_next(now)) << "nothing queued";
}

TEST(CaptureQueue, KeepingTheNewestLetsTheOthersGo) {
    CaptureQueue queue(kSamples, kFrameTime);
    for (int frame = 0; frame < 3; ++frame) push(queue, frame);
    EXPECT_EQ(queue.pushes(), 3u);
    queue.keep_newest();
    EXPECT_EQ(take(queue), 2);
    EXPECT_EQ(take(queue), kNone);
}

}  // namespace
}  // namespace sua::media
