/*
 * Tests Stream through StreamPair, two streams on loopback sockets driven one frame at a time.
 * put_frame sends, deliver hands waiting datagrams to on_rtp, and get_frame plays out. The tests
 * cover every codec, RED under two payload numbers, DTMF events, direction, malformed packets, an
 * SSRC change and periodic RTCP reports. Time advances only through frame calls, so intervals are
 * counted in frames: 250 frame times make the 5 s between reports.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "audio_probe.h"
#include "stream_pair.h"

namespace sua::media {
namespace {

using media_test::StreamPair;

struct CodecCase {
    const char* name;
    CodecKind codec;
    bool red;
    int payload_type;
};

class StreamCodecs : public testing::TestWithParam<CodecCase> {};

// A 1 kHz tone sent through one stream is heard at 1 kHz out of the other, both ways.
TEST_P(StreamCodecs, CarryAToneBothWays) {
    StreamPair pair(GetParam().codec, GetParam().red, GetParam().payload_type);
    pair.open();
    std::vector<int16_t> heard_by_b, heard_by_a;
    // Each direction carries a different frequency, so crosstalk would fail the energy checks; the
    // sine's last argument advances with the frame so the frames join into one tone, and the first
    // 20 frames are left out while play-out starts.
    for (unsigned frame = 0; frame < 60; ++frame) {
        auto to_b = media_test::sine(1000, 8000, kStreamFrameSamples, 8000, frame * kStreamFrameSamples);
        auto to_a = media_test::sine(600, 8000, kStreamFrameSamples, 8000, frame * kStreamFrameSamples);
        std::vector<int16_t> out_b(kStreamFrameSamples), out_a(kStreamFrameSamples);
        pair.step(to_b.data(), out_b.data(), to_a.data(), out_a.data());
        if (frame >= 20) {
            heard_by_b.insert(heard_by_b.end(), out_b.begin(), out_b.end());
            heard_by_a.insert(heard_by_a.end(), out_a.begin(), out_a.end());
        }
    }
    EXPECT_GT(media_test::energy_share(heard_by_b, 1000, 8000), 0.6);
    EXPECT_GT(media_test::energy_share(heard_by_a, 600, 8000), 0.6);
    EXPECT_EQ(pair.b.stream->stats().rx_decode_errors, 0u);
    // One packet per frame: 60 frames give 60 packets.
    EXPECT_EQ(pair.b.stream->stats().tx_packets, 60u);
}

INSTANTIATE_TEST_SUITE_P(Codecs, StreamCodecs,
                         testing::Values(CodecCase{"PCMU", CodecKind::Pcmu, false, 0},
                                         CodecCase{"PCMA", CodecKind::Pcma, false, 8},
                                         CodecCase{"G729", CodecKind::G729, false, 18},
                                         CodecCase{"red", CodecKind::G729, true, 104},
                                         // a peer that numbers "red" otherwise
                                         CodecCase{"red_at_96", CodecKind::G729, true, 96}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Stream, SendsDigitsAsEventsReportedOnceEach) {
    StreamPair pair(CodecKind::Pcmu, false, 0);
    pair.open();
    // Event codes 1, 11 and 15 arrive as '1', '#' and 'D', each once, and only at the far end.
    ASSERT_EQ(pair.a.stream->dial_dtmf({1, 11, 15}), SUCCESS);
    for (int frame = 0; frame < 60; ++frame) pair.step(nullptr, nullptr);
    EXPECT_EQ(pair.b.digits, (std::vector<int>{'1', '#', 'D'}));
    EXPECT_TRUE(pair.a.digits.empty());
}

// A call nobody feeds (no sound device or port connected) still sends its digits.
TEST(Stream, SendsDigitsWhileNothingFeedsIt) {
    StreamPair pair(CodecKind::Pcmu, false, 0);
    pair.open();
    ASSERT_EQ(pair.a.stream->dial_dtmf({5}), SUCCESS);
    std::vector<int16_t> ignored(kStreamFrameSamples);
    for (int frame = 0; frame < 30; ++frame) {
        // skip_frame moves a's frame clock without audio, which still lets the queued digit go
        // out.
        pair.a.stream->skip_frame();
        pair.deliver();
        pair.b.stream->get_frame(ignored.data());
    }
    EXPECT_EQ(pair.b.digits, (std::vector<int>{'5'}));
}

TEST(Stream, DirectionDecidesWhatFlows) {
    StreamPair pair(CodecKind::Pcmu, false, 0);
    pair.open();
    // As RecvOnly, a sends nothing over five frames but counts all five packets from b.
    pair.a.stream->set_direction(Direction::RecvOnly);
    auto tone = media_test::sine(1000, 8000, kStreamFrameSamples);
    for (int frame = 0; frame < 5; ++frame) pair.step(tone.data(), nullptr, tone.data());
    EXPECT_EQ(pair.a.stream->stats().tx_packets, 0u) << "a receives only";
    EXPECT_EQ(pair.a.stream->stats().rx_packets, 5u);

    pair.a.stream->set_direction(Direction::SendOnly);
    std::vector<int16_t> heard(kStreamFrameSamples);
    for (int frame = 0; frame < 5; ++frame) pair.step(tone.data(), nullptr, tone.data(), heard.data());
    EXPECT_EQ(pair.a.stream->stats().tx_packets, 5u);
    // As SendOnly, a sends five packets and get_frame returns false.
    EXPECT_FALSE(pair.a.stream->get_frame(heard.data())) << "a plays nothing while sending only";

    pair.b.stream->set_direction(Direction::Inactive);
    for (int frame = 0; frame < 3; ++frame) pair.step(tone.data(), nullptr);
    // Ten is the five packets from each earlier loop; the three inactive frames add none.
    EXPECT_EQ(pair.b.stream->stats().tx_packets, 10u) << "b stopped sending when inactive";
}

TEST(Stream, CountsAndDropsHostilePackets) {
    StreamPair pair(CodecKind::G729, false, 18);
    pair.open();
    auto send_raw = [&](std::vector<uint8_t> bytes) {
        auto to = make_socket_address("127.0.0.1", pair.b.transport->rtp.local_port());
        pair.a.transport->rtp.send_to(bytes.data(), bytes.size(), *to);
    };
    // The first packet is too short and is not counted; the next four are each counted as a decode
    // error.
    send_raw({0x80, 18, 0, 1});                                         // shorter than a header: ignored
    send_raw({0x40, 18, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2});           // version 1
    send_raw({0x8f, 18, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2});           // CSRCs beyond the end
    send_raw({0x90, 18, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0});  // extension beyond the end
    send_raw({0x80, 104, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x92, 0x02, 0x83, 0xff, 0x12});  // RED block past end
    std::vector<uint8_t> other_type(12 + 100, 0x55);
    other_type[0] = 0x80;
    other_type[1] = 0x08;
    // A well-formed packet of payload type 8 on a type-18 stream is counted apart as another
    // payload.
    send_raw(other_type);
    pair.deliver();
    auto stats = pair.b.stream->stats();
    EXPECT_EQ(stats.rx_decode_errors, 4u);
    EXPECT_EQ(stats.rx_other_payload, 1u);
    // A payload of more frames than one packet may hold is a parse error, and nothing is kept.
    std::vector<uint8_t> oversized(12 + 170, 0);
    oversized[0] = 0x80;
    oversized[1] = 18;
    send_raw(oversized);
    pair.deliver();
    EXPECT_EQ(pair.b.stream->stats().rx_parse_errors, 1u);

    std::vector<int16_t> heard;
    for (unsigned frame = 0; frame < 40; ++frame) {
        auto sent = media_test::sine(1000, 8000, kStreamFrameSamples, 8000, frame * kStreamFrameSamples);
        std::vector<int16_t> out(kStreamFrameSamples);
        pair.step(sent.data(), out.data());
        if (frame >= 15) heard.insert(heard.end(), out.begin(), out.end());
    }
    // The rejected packets leave the stream able to carry a tone.
    EXPECT_GT(media_test::energy_share(heard, 1000, 8000), 0.6) << "the stream still works";
}

// A peer that restarts its RTP session (new SSRC, lower timestamps) is played at once.
TEST(Stream, NewSourceStartsPlayOutAfresh) {
    StreamPair pair(CodecKind::Pcmu, false, 0);
    pair.open();
    auto give = [&](uint32_t ssrc, uint32_t timestamp) {
        // A 160-byte payload after the header; every packet in this test uses sequence 1.
        std::vector<uint8_t> packet(kRtpHeaderBytes + 160, 0x55);
        encode_rtp_header(RtpHeader{false, 0, 1, timestamp, ssrc}, packet.data());
        pair.b.stream->on_rtp(packet.data(), packet.size());
    };
    std::vector<int16_t> out(kStreamFrameSamples);
    for (uint32_t k = 0; k < 20; ++k) {
        give(0x1111, 900000 + k * 160);
        pair.b.stream->get_frame(out.data());
    }
    unsigned long before = pair.b.stream->stats().rx_frames_decoded;
    for (uint32_t k = 0; k < 10; ++k) {
        give(0x2222, 900000 + k * 160);  // 40 frames back: late for the old timeline
        pair.b.stream->get_frame(out.data());
    }
    // After the SSRC change, decoding resumes within the ten calls instead of dropping the new
    // packets as late.
    EXPECT_GE(pair.b.stream->stats().rx_frames_decoded - before, 14u);
}

// Every 5 s of frame times a stream reports: a sender report once it has sent, with its
// counts, then its CNAME.
TEST(Stream, SendsRtcpReportsEveryFiveSeconds) {
    StreamPair pair(CodecKind::Pcmu, false, 0);
    pair.open();
    // As RecvOnly, b sends no RTP, so its report has to be a receiver report.
    pair.b.stream->set_direction(Direction::RecvOnly);
    uint8_t report[512];
    std::vector<int16_t> silence(kStreamFrameSamples, 0);
    auto frame_time = [&] {
        pair.a.stream->put_frame(silence.data());
        pair.b.stream->put_frame(silence.data());
    };
    // frame_time never calls deliver, so neither stream processes what the other sent.
    for (int frame = 0; frame < 249; ++frame) frame_time();
    // A negative value means no datagram is waiting yet.
    EXPECT_LT(pair.b.transport->rtcp.receive(report, sizeof report), 0) << "not yet";
    frame_time();
    long from_a = pair.b.transport->rtcp.receive(report, sizeof report);
    ASSERT_GT(from_a, 0);
    // An RTCP compound packet is a whole number of 32-bit words.
    ASSERT_EQ(from_a % 4, 0);
    // 0x80 is version 2 with no reception blocks, since a has taken in nothing.
    EXPECT_EQ(report[0], 0x80);
    EXPECT_EQ(report[1], 200);
    EXPECT_EQ(report[3], 6) << "sender report of 7 words";
    // The big-endian sender packet count: one packet per frame over 250 frames.
    uint32_t packets = uint32_t(report[20]) << 24 | uint32_t(report[21]) << 16 | report[22] << 8 | report[23];
    EXPECT_EQ(packets, 250u);
    // The SDES packet follows the 28-byte sender report, and byte 36 is its first item's type.
    EXPECT_EQ(report[28], 0x81);
    EXPECT_EQ(report[29], 202);
    EXPECT_EQ(report[36], 1) << "CNAME item";
    long from_b = pair.a.transport->rtcp.receive(report, sizeof report);
    // b has processed no packets, so its receiver report carries no blocks.
    ASSERT_EQ(from_b, 8 + 4 + 4 + 16 + 4) << "empty receiver report and SDES";
    EXPECT_EQ(report[1], 201);
    EXPECT_EQ(report[3], 1);
}

}  // namespace
}  // namespace sua::media
