#include <gtest/gtest.h>

#include <numeric>

#include "sipstack/media/red.h"
#include "sua/media/rtp_packet.h"

namespace sipstack {
namespace {

std::vector<uint8_t> coded(size_t len, uint8_t first) {
    std::vector<uint8_t> bytes(len);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Packs `payload` through the sender; returns the packet payload.
std::vector<uint8_t> pack(RedSender& sender, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> buffer(payload.size() + kRedOverhead, 0xee);
    std::copy(payload.begin(), payload.end(), buffer.begin());
    buffer.resize(red_pack(sender, buffer.data(), payload.size()));
    return buffer;
}

const std::vector<uint8_t> kHeader{0x92, 0x02, 0x80, 0x14, 0x12};

TEST(RedPack, FirstBlockIsZerosThenThePreviousPayload) {
    RedSender sender;
    auto first = coded(20, 1), second = coded(20, 101);
    auto packet1 = pack(sender, first);
    ASSERT_EQ(packet1.size(), 45u);
    EXPECT_EQ(std::vector<uint8_t>(packet1.begin(), packet1.begin() + 5), kHeader);
    EXPECT_EQ(std::vector<uint8_t>(packet1.begin() + 5, packet1.begin() + 25), std::vector<uint8_t>(20, 0));
    EXPECT_EQ(std::vector<uint8_t>(packet1.begin() + 25, packet1.end()), first);
    auto packet2 = pack(sender, second);
    EXPECT_EQ(std::vector<uint8_t>(packet2.begin() + 5, packet2.begin() + 25), first);
    EXPECT_EQ(std::vector<uint8_t>(packet2.begin() + 25, packet2.end()), second);
}

TEST(RedPack, HeaderStaysConstantWhateverThePreviousLength) {
    RedSender sender;
    auto short_payload = coded(10, 1);
    pack(sender, short_payload);
    auto packet = pack(sender, coded(20, 50));
    EXPECT_EQ(std::vector<uint8_t>(packet.begin(), packet.begin() + 5), kHeader);
    std::vector<uint8_t> block(packet.begin() + 5, packet.begin() + 25);
    std::vector<uint8_t> expected = short_payload;
    expected.resize(20, 0);
    EXPECT_EQ(block, expected) << "a shorter previous payload is padded with zeros";
}

TEST(RedPack, EmptyFrameSendsNothingAndZeroesTheNextBlock) {
    RedSender sender;
    pack(sender, coded(20, 1));
    EXPECT_TRUE(pack(sender, {}).empty());
    auto packet = pack(sender, coded(20, 60));
    EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 5, packet.begin() + 25), std::vector<uint8_t>(20, 0));
}

TEST(RedPack, LongPayloadKeepsItsStartWithinTheStore) {
    RedSender sender;
    auto long_payload = coded(200, 0);
    auto packet = pack(sender, long_payload);
    EXPECT_EQ(packet.size(), 225u);
    EXPECT_EQ(sender.saved_len, kRedSavedBytes);
    auto next = pack(sender, coded(20, 9));
    EXPECT_EQ(std::vector<uint8_t>(next.begin() + 5, next.begin() + 25), coded(20, 0));
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> payload;  // after the 12-byte RTP header
    sua::Status status;
    unsigned ts_offset;
    unsigned block_len;
    size_t primary_offset;  // from the packet start
    size_t primary_len;
};

class RedHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(RedHeaders, DecodeOrRefuse) {
    std::vector<uint8_t> packet{0x80, 104, 0, 1, 0, 0, 1, 0, 0, 0, 0, 9};
    packet.insert(packet.end(), GetParam().payload.begin(), GetParam().payload.end());
    sua::media::RtpPacketView view;
    ASSERT_EQ(sua::media::decode_rtp(packet.data(), packet.size(), &view), GetParam().status);
    if (GetParam().status != sua::SUCCESS) return;
    EXPECT_EQ(view.red_ts_offset, GetParam().ts_offset);
    EXPECT_EQ(view.red_block_len, GetParam().block_len);
    EXPECT_EQ(static_cast<size_t>(view.payload - packet.data()), GetParam().primary_offset);
    EXPECT_EQ(view.payload_len, GetParam().primary_len);
}

std::vector<uint8_t> with_tail(std::vector<uint8_t> head, size_t extra) {
    head.resize(head.size() + extra, 0x33);
    return head;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedHeaders,
    testing::Values(
        HeaderCase{"as_sent", with_tail({0x92, 0x02, 0x80, 0x14, 0x12}, 40), sua::SUCCESS, 160, 20, 37, 20},
        HeaderCase{"block_length_zero", with_tail({0x92, 0x02, 0x80, 0x00, 0x12}, 20), sua::SUCCESS, 160, 0, 17, 20},
        HeaderCase{"largest_fields", with_tail({0x92, 0xff, 0xff, 0xff, 0x12}, 1023), sua::SUCCESS, 16383, 1023,
                   17 + 1023, 0},
        HeaderCase{"block_fills_the_rest", with_tail({0x92, 0x02, 0x80, 0x14, 0x12}, 20), sua::SUCCESS, 160, 20, 37, 0},
        HeaderCase{"block_past_the_end", with_tail({0x92, 0x02, 0x80, 0x14, 0x12}, 19),
                   sua::media::E_RTP_INVALID_LENGTH, 0, 0, 0, 0},
        HeaderCase{"headers_cut", {0x92, 0x02, 0x80, 0x14}, sua::media::E_RTP_INVALID_LENGTH, 0, 0, 0, 0},
        HeaderCase{"no_payload", {}, sua::media::E_RTP_INVALID_LENGTH, 0, 0, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace sipstack
