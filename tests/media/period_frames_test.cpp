#include "sua/media/period_frames.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace sua::media {
namespace {

constexpr unsigned kFrame = 320;

// The server's periods, in samples: smaller than a frame, not dividing it, larger than it.
struct PeriodCase {
    const char* name;
    std::vector<size_t> periods;  // repeated in turn
};

const PeriodCase kPeriodCases[] = {
    {"whole_frames", {320}},
    {"five_ms", {80}},
    {"wandering_small", {16, 64, 22, 1, 37}},
    {"odd_larger_than_a_frame", {333, 700, 7}},
    {"two_hundred_ms", {3200}},
};

class PeriodFramesTest : public testing::TestWithParam<PeriodCase> {
protected:
    // The period sizes in turn, until `total` samples.
    std::vector<size_t> Periods(size_t total) const {
        std::vector<size_t> sizes;
        for (size_t done = 0, i = 0; done < total; ++i) {
            const size_t size = std::min(GetParam().periods[i % GetParam().periods.size()], total - done);
            sizes.push_back(size);
            done += size;
        }
        return sizes;
    }
};

// A ramp cut into the periods comes out as whole frames of the ramp, in order, none lost.
TEST_P(PeriodFramesTest, CapturedPeriodsLineUpIntoWholeFrames) {
    std::vector<int16_t> ramp(10 * kFrame + 50);
    std::iota(ramp.begin(), ramp.end(), int16_t{0});
    CapturedFrames frames(kFrame);
    std::vector<int16_t> joined;
    size_t offset = 0;
    for (size_t size : Periods(ramp.size())) {
        frames.add(ramp.data() + offset, size,
                   [&](const int16_t* frame) { joined.insert(joined.end(), frame, frame + kFrame); });
        offset += size;
    }
    ASSERT_EQ(joined.size(), 10 * kFrame) << "the 50 samples past the tenth frame wait for the next period";
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), ramp.begin()));
}

// Frames of a ramp served into the periods play as the ramp, each frame asked for only once the
// one before is used up.
TEST_P(PeriodFramesTest, PlaybackPeriodsAreServedOutOfWholeFrames) {
    PlaybackFrames frames(kFrame);
    int16_t next_value = 0;
    int asked = 0;
    const auto next_frame = [&](int16_t* frame) {
        ++asked;
        for (unsigned i = 0; i < kFrame; ++i) frame[i] = next_value++;
        return true;
    };
    const size_t total = 10 * kFrame + 50;
    std::vector<int16_t> played(total);
    size_t offset = 0;
    for (size_t size : Periods(total)) {
        ASSERT_TRUE(frames.fill(played.data() + offset, size, next_frame));
        offset += size;
    }
    EXPECT_EQ(asked, 11);
    for (size_t i = 0; i < total; ++i) ASSERT_EQ(played[i], static_cast<int16_t>(i)) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Periods, PeriodFramesTest, testing::ValuesIn(kPeriodCases),
                         [](const testing::TestParamInfo<PeriodCase>& period) { return period.param.name; });

// A frame source that has none left (a stream cut off) leaves the rest of the period silent.
TEST(PlaybackFramesTest, APeriodWithoutFramesLeftIsSilent) {
    PlaybackFrames frames(kFrame);
    std::vector<int16_t> period(100, 7);
    EXPECT_FALSE(frames.fill(period.data(), period.size(), [](int16_t*) { return false; }));
    EXPECT_EQ(std::count(period.begin(), period.end(), 0), 100);
}

}  // namespace
}  // namespace sua::media
