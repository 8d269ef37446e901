#include <gtest/gtest.h>

#include "sua/sip/sdp_negotiation.h"
#include "sua/sip/sdp_parser.h"

namespace sua::sip {
namespace {

const std::vector<SdpFormat> kEnabled = {{"red", 104, 8000, 1, ""},
                                         {"G729", 18, 8000, 1, ""},
                                         {"PCMA", 8, 8000, 1, ""},
                                         {"PCMU", 0, 8000, 1, ""}};

SdpSession offer_with(const std::string& connection, const std::string& media_lines) {
    auto session = parse_sdp("v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=-\r\nc=IN IP4 " + connection +
                             "\r\nt=0 0\r\n" + media_lines);
    EXPECT_TRUE(session) << media_lines;
    return session.value_or(SdpSession{});
}

struct OfferCase {
    const char* what;
    const char* connection;
    const char* media;
    const char* codec;  // nullptr: no common codec
    int payload_type;
    int telephone_event_pt;
    bool remote_hold;
};

const OfferCase kOfferCases[] = {
    {"first of the offer, not our priority", "192.0.2.1",
     "m=audio 5000 RTP/AVP 0 8 18\r\n", "PCMU", 0, -1, false},
    {"dynamic red under the peer's number", "192.0.2.1",
     "m=audio 5000 RTP/AVP 96 0 100\r\na=rtpmap:96 RED/8000\r\na=rtpmap:100 telephone-event/8000\r\n",
     "red", 96, 100, false},
    {"codec unknown here is skipped", "192.0.2.1",
     "m=audio 5000 RTP/AVP 3 97 18\r\na=rtpmap:97 opus/48000/2\r\n", "G729", 18, -1, false},
    {"same name at another rate does not match", "192.0.2.1",
     "m=audio 5000 RTP/AVP 96\r\na=rtpmap:96 PCMU/16000\r\n", nullptr, 0, -1, false},
    {"nothing in common", "192.0.2.1", "m=audio 5000 RTP/AVP 3 9\r\n", nullptr, 0, -1, false},
    {"declined audio then usable audio", "192.0.2.1",
     "m=audio 0 RTP/AVP 0\r\nm=audio 5002 RTP/AVP 8\r\n", "PCMA", 8, -1, false},
    {"secure profile is not ours", "192.0.2.1", "m=audio 5000 RTP/SAVP 0\r\n", nullptr, 0, -1,
     false},
    {"sendonly holds us", "192.0.2.1", "m=audio 5000 RTP/AVP 0\r\na=sendonly\r\n", "PCMU", 0, -1,
     true},
    {"inactive holds us", "192.0.2.1", "m=audio 5000 RTP/AVP 0\r\na=inactive\r\n", "PCMU", 0, -1,
     true},
    {"zero address holds us", "0.0.0.0", "m=audio 5000 RTP/AVP 0\r\n", "PCMU", 0, -1, true},
    {"recvonly is no hold of ours", "192.0.2.1", "m=audio 5000 RTP/AVP 0\r\na=recvonly\r\n",
     "PCMU", 0, -1, false},
    {"media at a host name", "media.example.test", "m=audio 5000 RTP/AVP 0\r\n", nullptr, 0, -1,
     false},
    {"broadcast media", "255.255.255.255", "m=audio 5000 RTP/AVP 0\r\n", nullptr, 0, -1, false},
    {"IPv6 media", "192.0.2.1", "m=audio 5000 RTP/AVP 0\r\nc=IN IP6 ::1\r\n", nullptr, 0, -1,
     false},
    {"media to a group", "224.0.0.1", "m=audio 5000 RTP/AVP 0\r\n", nullptr, 0, -1, false},
    {"media to a group with a TTL", "192.0.2.1", "m=audio 5000 RTP/AVP 0\r\nc=IN IP4 239.1.2.3/16\r\n",
     nullptr, 0, -1, false},
    {"last group address", "239.255.255.255", "m=audio 5000 RTP/AVP 0\r\n", nullptr, 0, -1, false},
    {"address below the groups", "223.255.255.254", "m=audio 5000 RTP/AVP 0\r\n", "PCMU", 0, -1,
     false},
    {"no port left for RTCP", "192.0.2.1", "m=audio 65535 RTP/AVP 0\r\n", nullptr, 0, -1, false},
    {"last port with RTCP named apart", "192.0.2.1", "m=audio 65535 RTP/AVP 0\r\na=rtcp:5001\r\n",
     "PCMU", 0, -1, false},
    {"last port with RTCP at an unusable address", "192.0.2.1",
     "m=audio 65535 RTP/AVP 0\r\na=rtcp:5001 IN IP4 rtcp.example.test\r\n", nullptr, 0, -1, false},
};

TEST(SdpNegotiation, AnswererTakesFirstOfferedCodecEnabledHere) {
    for (const auto& c : kOfferCases) {
        SCOPED_TRACE(c.what);
        auto choice = negotiate_offer(offer_with(c.connection, c.media), kEnabled);
        if (!c.codec) {
            EXPECT_FALSE(choice);
            continue;
        }
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->stream.codec.encoding, c.codec);
        EXPECT_EQ(choice->stream.codec.payload_type, c.payload_type);
        EXPECT_EQ(choice->stream.telephone_event_pt, c.telephone_event_pt);
        EXPECT_EQ(choice->stream.remote_hold, c.remote_hold);
    }
}

TEST(SdpNegotiation, OfferChoiceKeepsStreamPlacesAndAddresses) {
    auto choice = negotiate_offer(
        offer_with("192.0.2.1",
                   "m=video 5004 RTP/AVP 31\r\nm=audio 5000 RTP/AVP 0\r\nc=IN IP4 192.0.2.9\r\n"
                   "a=rtcp:5009\r\n"),
        kEnabled);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->audio_index, 1u);
    ASSERT_EQ(choice->declined.size(), 1u);
    EXPECT_EQ(choice->declined[0].type, "video");
    EXPECT_EQ(choice->stream.remote_address, "192.0.2.9");
    EXPECT_EQ(choice->stream.remote_rtp_port, 5000u);
    EXPECT_EQ(choice->stream.remote_rtcp_port, 5009u);
    EXPECT_EQ(choice->stream.remote_rtcp_address, "192.0.2.9");

    auto plain = negotiate_offer(offer_with("192.0.2.1", "m=audio 5000 RTP/AVP 0\r\n"), kEnabled);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->stream.remote_rtcp_port, 5001u);
    EXPECT_EQ(plain->stream.remote_rtcp_address, "192.0.2.1");

    // RFC 3605: RTCP may go to another address than RTP. An address the phone cannot send to
    // is ignored, so that RTCP goes beside RTP and the call keeps its audio.
    struct RtcpCase {
        const char* line;
        unsigned port;
        const char* address;
    };
    const RtcpCase rtcp_cases[] = {
        {"a=rtcp:6001 IN IP4 192.0.2.44\r\n", 6001, "192.0.2.44"},
        {"a=rtcp:6001 IN IP4 rtcp.example.test\r\n", 5001, "192.0.2.1"},
        {"a=rtcp:6001 IN IP6 2001:db8::7\r\n", 5001, "192.0.2.1"},
        {"a=rtcp:6001 IN IP4 239.1.2.3\r\n", 5001, "192.0.2.1"},
        {"a=rtcp:6001 IN IP4 255.255.255.255\r\n", 5001, "192.0.2.1"},
        {"a=rtcp:6001 IN IP4 0.0.0.0\r\n", 5001, "192.0.2.1"},
    };
    for (const auto& c : rtcp_cases) {
        auto split = negotiate_offer(
            offer_with("192.0.2.1", std::string("m=audio 5000 RTP/AVP 0\r\n") + c.line), kEnabled);
        ASSERT_TRUE(split) << c.line;
        EXPECT_EQ(split->stream.remote_rtp_port, 5000u) << c.line;
        EXPECT_EQ(split->stream.remote_rtcp_port, c.port) << c.line;
        EXPECT_EQ(split->stream.remote_rtcp_address, c.address) << c.line;
    }
}

TEST(SdpNegotiation, OffererReadsAnswer) {
    auto answer = negotiate_answer(
        offer_with("192.0.2.1",
                   "m=audio 5000 RTP/AVP 8 101\r\na=rtpmap:101 telephone-event/8000\r\n"
                   "a=recvonly\r\n"),
        kEnabled);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->codec.encoding, "PCMA");
    EXPECT_EQ(answer->telephone_event_pt, 101);
    EXPECT_EQ(answer->remote_direction, MediaDirection::RecvOnly);

    EXPECT_FALSE(negotiate_answer(offer_with("192.0.2.1", "m=audio 0 RTP/AVP 8\r\n"), kEnabled));
    EXPECT_FALSE(negotiate_answer(offer_with("192.0.2.1", "m=audio 5000 RTP/AVP 9\r\n"), kEnabled));
}

TEST(SdpNegotiation, AnswerDirectionMirrorsThePeerAndOurHold) {
    struct Case {
        MediaDirection remote;
        bool local_hold;
        MediaDirection expected;
    };
    const Case cases[] = {
        {MediaDirection::SendRecv, false, MediaDirection::SendRecv},
        {MediaDirection::SendOnly, false, MediaDirection::RecvOnly},
        {MediaDirection::RecvOnly, false, MediaDirection::SendOnly},
        {MediaDirection::Inactive, false, MediaDirection::Inactive},
        {MediaDirection::SendRecv, true, MediaDirection::SendOnly},
        {MediaDirection::SendOnly, true, MediaDirection::Inactive},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer_direction(c.remote, c.local_hold), c.expected)
            << static_cast<int>(c.remote) << " hold " << c.local_hold;
    }
}

}  // namespace
}  // namespace sua::sip
