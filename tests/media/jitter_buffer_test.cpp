#include <gtest/gtest.h>

#include "sua/media/jitter_buffer.h"

namespace sua::media {
namespace {

constexpr int kMissing = -1;

void put(JitterBuffer& buffer, int64_t sequence, bool expect_kept = true) {
    uint8_t byte = static_cast<uint8_t>(sequence);
    EXPECT_EQ(buffer.put(sequence, &byte, 1), expect_kept) << "frame " << sequence;
}

// What the next `count` takes give: the frame's sequence (its low byte) or kMissing.
std::vector<int> take(JitterBuffer& buffer, size_t count) {
    std::vector<int> taken;
    std::vector<uint8_t> frame;
    for (size_t i = 0; i < count; ++i) {
        auto result = buffer.get(&frame);
        taken.push_back(result == JitterBuffer::Result::Frame ? frame.at(0) : kMissing);
    }
    return taken;
}

struct ArrivalCase {
    const char* name;
    std::vector<int64_t> arrivals;
    std::vector<int> played;
};

class JitterArrivals : public testing::TestWithParam<ArrivalCase> {};

TEST_P(JitterArrivals, PlaysFramesInSequence) {
    JitterBuffer buffer;
    for (int64_t sequence : GetParam().arrivals) {
        uint8_t byte = static_cast<uint8_t>(sequence);
        buffer.put(sequence, &byte, 1);
    }
    EXPECT_EQ(take(buffer, GetParam().played.size()), GetParam().played);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JitterArrivals,
    testing::Values(
        ArrivalCase{"in_order", {10, 11, 12, 13, 14, 15}, {10, 11, 12, 13, 14, 15}},
        ArrivalCase{"reordered", {10, 13, 12, 11, 15, 14}, {10, 11, 12, 13, 14, 15}},
        ArrivalCase{"frames_of_a_packet_reversed", {10, 11, 13, 12, 15, 14}, {10, 11, 12, 13, 14, 15}},
        // The first frame starts play-out: one older than it is late even before play-out.
        ArrivalCase{"older_than_the_first_frame", {12, 13, 10, 11, 14, 15}, {12, 13, 14, 15}},
        ArrivalCase{"lost_frames_concealed", {10, 11, 13, 14, 16, 17}, {10, 11, kMissing, 13, 14, kMissing, 16, 17}},
        ArrivalCase{"duplicates_played_once", {10, 10, 11, 12, 11, 13, 13}, {10, 11, 12, 13, kMissing}},
        ArrivalCase{"redundant_copy_fills_hole", {10, 11, 14, 15, 12, 13, 16, 17},
                    {10, 11, 12, 13, 14, 15, 16, 17}},
        ArrivalCase{"below_zero", {-3, -2, -1, 0, 1, 2}, {253, 254, 255, 0, 1, 2}},
        ArrivalCase{"across_the_storage_end", {98, 101, 99, 100, 102, 103}, {98, 99, 100, 101, 102, 103}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(JitterBuffer, WaitsForItsDelayBeforePlaying) {
    JitterBuffer buffer;
    put(buffer, 0);
    put(buffer, 1);
    EXPECT_EQ(take(buffer, 2), (std::vector<int>{kMissing, kMissing}));
    put(buffer, 2);
    put(buffer, 3);
    EXPECT_EQ(take(buffer, 4), (std::vector<int>{0, 1, 2, 3}));
}

TEST(JitterBuffer, RefusesDuplicatesAndFramesWhoseTurnHasPassed) {
    JitterBuffer buffer;
    for (int64_t sequence : {0, 1, 2, 3}) put(buffer, sequence);
    put(buffer, 2, false);
    EXPECT_EQ(take(buffer, 2), (std::vector<int>{0, 1}));
    put(buffer, 1, false);
    put(buffer, 0, false);
    put(buffer, 4);
}

TEST(JitterBuffer, UnderflowDeepensTheDelay) {
    JitterBuffer buffer;
    for (int64_t sequence : {0, 1, 2, 3}) put(buffer, sequence);
    unsigned before = buffer.delay();
    take(buffer, 5);  // runs dry on the fifth
    EXPECT_EQ(buffer.delay(), before + 1);
    for (int64_t sequence : {4, 5, 6, 7}) put(buffer, sequence);
    EXPECT_EQ(take(buffer, 2), (std::vector<int>{kMissing, kMissing})) << "refilling to the deeper delay";
    put(buffer, 8);
    EXPECT_EQ(take(buffer, 5), (std::vector<int>{4, 5, 6, 7, 8}));
}

TEST(JitterBuffer, StartsOverWhenTheSenderJumps) {
    JitterBuffer buffer;
    for (int64_t sequence : {0, 1, 2, 3}) put(buffer, sequence);
    take(buffer, 4);
    for (int64_t sequence : {100000, 100001, 100002, 100003}) put(buffer, sequence);
    EXPECT_EQ(take(buffer, 4), (std::vector<int>{100000 & 0xff, 100001 & 0xff, 100002 & 0xff, 100003 & 0xff}));
    // And back again, as a new source would.
    for (int64_t sequence : {7, 8, 9, 10}) put(buffer, sequence);
    EXPECT_EQ(take(buffer, 4), (std::vector<int>{7, 8, 9, 10}));
}

TEST(JitterBuffer, FollowsASenderThatRestartedSlightlyLower) {
    JitterBuffer buffer;
    for (int64_t sequence = 100; sequence < 140; ++sequence) {
        put(buffer, sequence);
        take(buffer, 1);
    }
    // Now 60 frames lower: each arrives late at first, then the buffer starts over.
    std::vector<uint8_t> frame;
    int played = 0;
    for (int64_t sequence = 80; sequence < 140; ++sequence) {
        uint8_t byte = static_cast<uint8_t>(sequence);
        buffer.put(sequence, &byte, 1);
        if (buffer.get(&frame) == JitterBuffer::Result::Frame) ++played;
    }
    EXPECT_GT(played, 20);
}

TEST(JitterBuffer, ConcealsOnlyABriefGapThenGoesSilent) {
    JitterBuffer buffer;
    for (int64_t sequence : {0, 1, 2, 3}) put(buffer, sequence);
    std::vector<uint8_t> frame;
    for (int i = 0; i < 4; ++i) buffer.get(&frame);
    int missing = 0;
    JitterBuffer::Result result = JitterBuffer::Result::Missing;
    for (int i = 0; i < 100 && result == JitterBuffer::Result::Missing; ++i) {
        result = buffer.get(&frame);
        if (result == JitterBuffer::Result::Missing) ++missing;
    }
    EXPECT_EQ(result, JitterBuffer::Result::Empty);
    EXPECT_GT(missing, 1);
    EXPECT_LT(missing, 20);
}

}  // namespace
}  // namespace sua::media
