/*
 * Tests how RTP headers are encoded and decoded, and how the decoder handles CSRC lists, header
 * extensions, padding and truncated input. header() builds a 12-byte fixed header from a chosen
 * first byte and payload type. operator+ appends bytes so each case can be written inline. The
 * parameterized cases give the expected status and payload placement, and a seeded random run
 * checks that decoded pointers never leave the packet.
 */
#include <gtest/gtest.h>

#include <random>

#include "sua/media/rtp_packet.h"

namespace sua::media {
namespace {

// In the first byte, 0x80 is version 2, 0x20 sets padding, 0x10 sets an extension and the low four
// bits count CSRCs; the rest is a fixed sequence, timestamp and SSRC.
std::vector<uint8_t> header(uint8_t first_byte, uint8_t payload_type = 0) {
    return {first_byte, payload_type, 0x12, 0x34, 0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03, 0x04};
}

// `a` is taken by value, so the left operand's copy is extended and returned.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RtpPacket, EncodesAndDecodesTheFixedHeader) {
    // A sequence near wraparound and a timestamp with its top bit set check that no field is
    // truncated or sign-extended; the three trailing 0xaa bytes become the payload.
    RtpHeader sent{true, 18, 0xfffe, 0x80000001u, 0x11223344u};
    std::vector<uint8_t> packet(kRtpHeaderBytes + 3, 0xaa);
    encode_rtp_header(sent, packet.data());
    RtpPacketView view;
    ASSERT_EQ(decode_rtp(packet.data(), packet.size(), &view), SUCCESS);
    EXPECT_TRUE(view.header.marker);
    EXPECT_EQ(view.header.payload_type, 18);
    EXPECT_EQ(view.header.sequence, 0xfffe);
    EXPECT_EQ(view.header.timestamp, 0x80000001u);
    EXPECT_EQ(view.header.ssrc, 0x11223344u);
    EXPECT_EQ(view.payload, packet.data() + kRtpHeaderBytes);
    EXPECT_EQ(view.payload_len, 3u);
    // A non-RED packet has no RED block.
    EXPECT_EQ(view.red_block_len, 0u);
}

struct LayoutCase {
    const char* name;
    std::vector<uint8_t> packet;
    Status status;
    // payload_offset and payload_len are checked only for cases whose status is SUCCESS.
    size_t payload_offset;
    size_t payload_len;
};

class RtpLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(RtpLayouts, FindThePayloadOrRefuse) {
    const auto& param = GetParam();
    RtpPacketView view;
    Status status = decode_rtp(param.packet.data(), param.packet.size(), &view);
    ASSERT_EQ(status, param.status);
    if (status != SUCCESS) return;
    EXPECT_EQ(view.payload - param.packet.data(), static_cast<ptrdiff_t>(param.payload_offset));
    EXPECT_EQ(view.payload_len, param.payload_len);
}

// For example, two_csrc: 0x82 adds 2 × 4 CSRC bytes, putting the payload at 20; in padding_removed
// the last byte 2 counts itself, leaving 3 of 5 bytes; 0x8f asks for 60 CSRC bytes but only 8 are
// present.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtpLayouts,
    testing::Values(
        LayoutCase{"empty_payload", header(0x80), SUCCESS, 12, 0},
        LayoutCase{"short", {0x80, 0, 0, 1}, E_RTP_INVALID_LENGTH, 0, 0},
        LayoutCase{"version_1", header(0x40) + std::vector<uint8_t>{1, 2}, E_RTP_INVALID_VERSION, 0, 0},
        LayoutCase{"version_0", header(0x00), E_RTP_INVALID_VERSION, 0, 0},
        LayoutCase{"two_csrc", header(0x82) + std::vector<uint8_t>(8, 0) + std::vector<uint8_t>{7}, SUCCESS, 20, 1},
        LayoutCase{"csrc_beyond_end", header(0x8f) + std::vector<uint8_t>(8, 0), E_RTP_INVALID_LENGTH, 0, 0},
        LayoutCase{"extension_of_one_word",
                   header(0x90) + std::vector<uint8_t>{0xbe, 0xde, 0, 1, 9, 9, 9, 9, 5, 6}, SUCCESS, 20, 2},
        LayoutCase{"extension_header_cut", header(0x90) + std::vector<uint8_t>{0xbe, 0xde}, E_RTP_INVALID_LENGTH, 0, 0},
        LayoutCase{"extension_beyond_end",
                   header(0x90) + std::vector<uint8_t>{0xbe, 0xde, 0xff, 0xff, 1, 2, 3, 4}, E_RTP_INVALID_LENGTH, 0, 0},
        LayoutCase{"padding_removed", header(0xa0) + std::vector<uint8_t>{1, 2, 3, 0, 2}, SUCCESS, 12, 3},
        LayoutCase{"padding_beyond_payload", header(0xa0) + std::vector<uint8_t>{1, 9}, E_RTP_INVALID_LENGTH, 0, 0},
        LayoutCase{"padding_of_zero", header(0xa0) + std::vector<uint8_t>{1, 0}, E_RTP_INVALID_LENGTH, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// The fixed seed makes failures repeatable. Half the rounds force version 2 and a quarter set
// payload type 104, so both header and RED parsing get reached; the RED block must also stay
// inside the packet.
TEST(RtpPacket, RandomBytesNeverReadOutsideThePacket) {
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> packet(random() % 64);
        for (auto& byte : packet) byte = static_cast<uint8_t>(random());
        if (!packet.empty() && round % 2 == 0) packet[0] = static_cast<uint8_t>(0x80 | (packet[0] & 0x3f));
        if (packet.size() > 1 && round % 4 == 0) packet[1] = 104;
        RtpPacketView view;
        if (decode_rtp(packet.data(), packet.size(), &view) != SUCCESS) continue;
        ASSERT_GE(view.payload, packet.data());
        ASSERT_LE(view.payload + view.payload_len, packet.data() + packet.size());
        ASSERT_GE(view.payload - view.red_block_len, packet.data());
    }
}

}  // namespace
}  // namespace sua::media
