#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../media/audio_probe.h"
#include "sipstack/media/red.h"
#include "../media/stream_pair.h"

namespace sua::media {
namespace {

using media_test::StreamPair;
using Packet = std::vector<uint8_t>;

constexpr size_t kPrimaryStart = kRtpHeaderBytes + sipstack::kRedOverhead;

Packet bytes(const Packet& packet, size_t from, size_t count) {
    return Packet(packet.begin() + from, packet.begin() + from + count);
}

// Everything waiting on a socket, as sent.
std::vector<Packet> receive_all(const UdpSocket& socket) {
    std::vector<Packet> packets;
    uint8_t buffer[2048];
    long got;
    while ((got = socket.receive(buffer, sizeof buffer)) >= 0) packets.emplace_back(buffer, buffer + got);
    return packets;
}

uint16_t sequence_of(const Packet& p) { return static_cast<uint16_t>(p[2] << 8 | p[3]); }
uint32_t timestamp_of(const Packet& p) { return uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7]; }

class RedSender : public testing::Test {
protected:
    RedSender() : pair(CodecKind::G729, true, sipstack::kRedPayloadType) { pair.open(); }

    // Sends `frames` frame times of a tone from a and returns the packets b's socket got.
    std::vector<Packet> send(unsigned frames) {
        std::vector<Packet> packets;
        for (unsigned i = 0; i < frames; ++i) {
            auto tone = media_test::sine(700, 8000, kStreamFrameSamples, 8000, sent_++ * kStreamFrameSamples);
            pair.a.stream->put_frame(tone.data());
            for (auto& packet : receive_all(pair.b.transport->rtp)) packets.push_back(packet);
        }
        return packets;
    }

    StreamPair pair;
    unsigned sent_ = 0;
};

TEST_F(RedSender, PacketsCarryThePreviousPayloadAfterConstantHeaders) {
    auto packets = send(3);
    ASSERT_EQ(packets.size(), 3u);
    const Packet header{0x92, 0x02, 0x80, 0x14, 0x12};
    for (size_t i = 0; i < packets.size(); ++i) {
        ASSERT_EQ(packets[i].size(), 12u + 45u);
        EXPECT_EQ(packets[i][1] & 0x7f, 104);
        EXPECT_EQ(bytes(packets[i], 12, 5), header);
    }
    EXPECT_EQ(bytes(packets[0], 17, 20), Packet(20, 0)) << "first block is zeros";
    EXPECT_EQ(bytes(packets[1], 17, 20), bytes(packets[0], kPrimaryStart, 20));
    EXPECT_EQ(bytes(packets[2], 17, 20), bytes(packets[1], kPrimaryStart, 20));
    EXPECT_NE(bytes(packets[1], kPrimaryStart, 20), bytes(packets[0], kPrimaryStart, 20));
    for (size_t i = 1; i < packets.size(); ++i) {
        EXPECT_EQ(uint16_t(sequence_of(packets[i]) - sequence_of(packets[i - 1])), 1);
        EXPECT_EQ(timestamp_of(packets[i]) - timestamp_of(packets[i - 1]), 160u);
    }
    EXPECT_TRUE(packets[0][1] & 0x80) << "marker on the first packet";
    EXPECT_FALSE(packets[1][1] & 0x80);
}

TEST_F(RedSender, DigitEventsAreNeitherPackedNorRemembered) {
    auto before = send(1);
    ASSERT_EQ(pair.a.stream->dial_dtmf({5}), SUCCESS);
    auto during = send(10);  // 200 ms of event, the end sent three times
    auto after = send(1);
    ASSERT_EQ(during.size(), 12u);
    for (const auto& event : during) {
        EXPECT_EQ(event[1] & 0x7f, kTelephoneEventPayloadType);
        EXPECT_EQ(event.size(), 12u + 4u);
    }
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(bytes(after[0], 12, 5), (Packet{0x92, 0x02, 0x80, 0x14, 0x12})) << "still offset 160";
    EXPECT_EQ(bytes(after[0], 17, 20), bytes(before[0], kPrimaryStart, 20));
    EXPECT_EQ(timestamp_of(after[0]) - timestamp_of(before[0]), 11u * 160u);
}

TEST(RedTwoCalls, EachCallCarriesItsOwnPreviousPayload) {
    StreamPair first(CodecKind::G729, true, 104), second(CodecKind::G729, true, 104);
    first.open();
    second.open();
    std::vector<Packet> from_first, from_second;
    for (unsigned frame = 0; frame < 6; ++frame) {
        auto low = media_test::sine(300, 8000, kStreamFrameSamples, 8000, frame * kStreamFrameSamples);
        auto high = media_test::sine(2500, 8000, kStreamFrameSamples, 8000, frame * kStreamFrameSamples);
        first.a.stream->put_frame(low.data());
        second.a.stream->put_frame(high.data());
        for (auto& p : receive_all(first.b.transport->rtp)) from_first.push_back(p);
        for (auto& p : receive_all(second.b.transport->rtp)) from_second.push_back(p);
    }
    ASSERT_EQ(from_first.size(), 6u);
    ASSERT_EQ(from_second.size(), 6u);
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(bytes(from_first[i], 17, 20), bytes(from_first[i - 1], kPrimaryStart, 20)) << i;
        EXPECT_EQ(bytes(from_second[i], 17, 20), bytes(from_second[i - 1], kPrimaryStart, 20)) << i;
    }
}

// Builds a RED packet by hand: the block and primary payloads given.
Packet red_packet(uint16_t sequence, uint32_t timestamp, const Packet& block, const Packet& primary,
                  unsigned block_len_field) {
    Packet packet(12, 0);
    RtpHeader header{false, 104, sequence, timestamp, 0x1234};
    encode_rtp_header(header, packet.data());
    Packet red_header{0x92, 0x02, static_cast<uint8_t>(0x80 | (block_len_field >> 8)),
                      static_cast<uint8_t>(block_len_field), 0x12};
    packet.insert(packet.end(), red_header.begin(), red_header.end());
    packet.insert(packet.end(), block.begin(), block.end());
    packet.insert(packet.end(), primary.begin(), primary.end());
    return packet;
}

class RedReceiver : public testing::Test {
protected:
    RedReceiver() : pair(CodecKind::G729, true, 104) {
        pair.config.jitter = {4, 4, 4, 100};
        pair.open();
    }
    Packet frames_of(uint32_t timestamp) { return Packet(20, static_cast<uint8_t>(timestamp / 160)); }
    void give(const Packet& packet) { pair.b.stream->on_rtp(packet.data(), packet.size()); }
    void play(unsigned frame_times) {
        std::vector<int16_t> out(kStreamFrameSamples);
        for (unsigned i = 0; i < frame_times; ++i) pair.b.stream->get_frame(out.data());
    }
    StreamPair pair;
};

TEST_F(RedReceiver, NextPacketsBlockFillsALostPacket) {
    for (uint32_t k : {0u, 1u, 3u, 4u, 5u}) {  // packet 2 lost
        uint32_t timestamp = 1000 * 160 + k * 160;
        give(red_packet(uint16_t(k), timestamp, frames_of(timestamp - 160), frames_of(timestamp), 20));
    }
    play(5);
    auto stats = pair.b.stream->stats();
    EXPECT_EQ(stats.rx_frames_decoded, 10u) << "packet 2's frames came from packet 3's block";
    EXPECT_EQ(stats.rx_frames_concealed, 0u);
}

// The first packet's block is all zeros and older than its primary frames: never played.
TEST_F(RedReceiver, FirstPacketsEmptyBlockIsLateAtEveryStart) {
    for (uint32_t ssrc_change = 0; ssrc_change < 2; ++ssrc_change) {
        SCOPED_TRACE(ssrc_change ? "after a new source" : "first packet");
        const uint32_t start = (ssrc_change ? 300 : 100) * 160;
        const auto before = pair.b.stream->stats().rx_frames_decoded;
        Packet first = red_packet(0, start, Packet(20, 0), frames_of(start), 20);
        first[11] = static_cast<uint8_t>(ssrc_change);
        give(first);
        play(1);
        EXPECT_EQ(pair.b.stream->stats().rx_frames_decoded, before) << "only two frames wait";
        Packet second = red_packet(1, start + 160, frames_of(start), frames_of(start + 160), 20);
        second[11] = static_cast<uint8_t>(ssrc_change);
        give(second);
        play(2);
        EXPECT_EQ(pair.b.stream->stats().rx_frames_decoded, before + 4);
    }
}

TEST_F(RedReceiver, BlockOfLengthZeroLeavesOnlyThePrimary) {
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t timestamp = 500 * 160 + k * 160;
        if (k == 2) continue;
        give(red_packet(uint16_t(k), timestamp, {}, frames_of(timestamp), 0));
    }
    play(3);
    auto stats = pair.b.stream->stats();
    EXPECT_EQ(stats.rx_frames_decoded, 4u);
    EXPECT_EQ(stats.rx_frames_concealed, 2u) << "nothing could fill packet 2";
    EXPECT_EQ(stats.rx_decode_errors, 0u);
}

TEST_F(RedReceiver, BlockLongerThanThePacketIsADecodeErrorAndPutsNothing) {
    give(red_packet(1, 160 * 10, Packet(10, 1), Packet{}, 20));
    give(red_packet(2, 160 * 11, frames_of(160 * 10), Packet(5, 1), 300));
    EXPECT_EQ(pair.b.stream->stats().rx_decode_errors, 2u);
    play(4);
    EXPECT_EQ(pair.b.stream->stats().rx_frames_decoded, 0u);
}

// Independent random loss at rate p: with red a 10 ms frame is gone only when its packet
// and the next one are both lost (p squared); without red whenever its packet is (p).
struct LossCase {
    double p;
    bool red;
};

class RedLossRecovery : public testing::TestWithParam<LossCase> {};

TEST_P(RedLossRecovery, ResidualLossFollowsTheRedundancy) {
    const double p = GetParam().p;
    const bool red = GetParam().red;
    constexpr unsigned kPackets = 4000;
    StreamPair pair(CodecKind::G729, red, red ? 104 : 18);
    pair.config.jitter = {6, 6, 6, 100};
    pair.open();
    std::mt19937 random(20240611);
    std::bernoulli_distribution lost(p);
    std::vector<bool> dropped(kPackets);
    for (unsigned k = 0; k + 1 < kPackets; ++k) dropped[k] = lost(random);  // the last one arrives

    auto tone = media_test::sine(500, 8000, kStreamFrameSamples);
    std::vector<int16_t> out(kStreamFrameSamples);
    uint8_t buffer[2048];
    for (unsigned k = 0; k < kPackets; ++k) {
        pair.a.stream->put_frame(tone.data());
        long got = pair.b.transport->rtp.receive(buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        if (!dropped[k]) pair.b.stream->on_rtp(buffer, static_cast<size_t>(got));
        pair.b.stream->get_frame(out.data());
    }

    unsigned expected_lost_packets = 0;
    for (unsigned k = 0; k < kPackets; ++k)
        expected_lost_packets += dropped[k] && (!red || dropped[k + 1]);
    // Frames the decoder had to conceal: neither their packet nor the next one's block came.
    unsigned long concealed = pair.b.stream->stats().rx_frames_concealed;
    unsigned frames = 2 * kPackets;
    EXPECT_EQ(concealed, 2 * expected_lost_packets);

    double share = double(concealed) / frames;
    double expected = red ? p * p : p;
    double tolerance = 4 * std::sqrt(expected * (1 - expected) / kPackets) + 1.0 / kPackets;
    EXPECT_NEAR(share, expected, tolerance) << "p=" << p << (red ? " with red" : " without red");
}

INSTANTIATE_TEST_SUITE_P(Rates, RedLossRecovery,
                         testing::Values(LossCase{0.05, true}, LossCase{0.10, true}, LossCase{0.20, true},
                                         LossCase{0.05, false}, LossCase{0.10, false}, LossCase{0.20, false}));

}  // namespace
}  // namespace sua::media
