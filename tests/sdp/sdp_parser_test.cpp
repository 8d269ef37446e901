#include <gtest/gtest.h>

#include "sua/sip/sdp_parser.h"

namespace sua::sip {
namespace {

constexpr const char kOffer[] =
    "v=0\r\n"
    "o=user1 53655765 2353687637 IN IP4 192.0.2.10\r\n"
    "s=-\r\n"
    "c=IN IP4 192.0.2.10\r\n"
    "t=0 0\r\n"
    "a=sendonly\r\n"
    "m=audio 6000 RTP/AVP 0 96 97\r\n"
    "a=rtpmap:96 red/8000\r\n"
    "a=rtpmap:97 telephone-event/8000\r\n"
    "a=fmtp:97 0-16\r\n"
    "a=rtcp:6005\r\n"
    "m=video 0 RTP/AVP 31\r\n"
    "c=IN IP4 192.0.2.11\r\n"
    "a=inactive\r\n";

TEST(SdpParser, ReadsSessionStreamsAndFormats) {
    auto session = parse_sdp(kOffer);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->session_id, 53655765u);
    EXPECT_EQ(session->session_version, 2353687637u);
    EXPECT_EQ(session->connection_address, "192.0.2.10");
    EXPECT_EQ(session->direction, MediaDirection::SendOnly);
    ASSERT_EQ(session->media.size(), 2u);

    const SdpMedia& audio = session->media[0];
    EXPECT_EQ(audio.port, 6000u);
    EXPECT_EQ(audio.rtcp_port, 6005u);
    EXPECT_FALSE(audio.has_direction);
    ASSERT_EQ(audio.formats.size(), 3u);
    EXPECT_EQ(audio.formats[0].encoding, "PCMU");  // static type without rtpmap
    EXPECT_EQ(audio.formats[1].encoding, "red");
    EXPECT_EQ(audio.formats[2].encoding, "telephone-event");
    EXPECT_EQ(audio.formats[2].fmtp, "0-16");

    const SdpMedia& video = session->media[1];
    EXPECT_EQ(video.port, 0u);
    EXPECT_EQ(video.connection_address, "192.0.2.11");
    EXPECT_TRUE(video.has_direction);
    EXPECT_EQ(video.direction, MediaDirection::Inactive);
}

TEST(SdpParser, AcceptsBareLineFeedsAndMediaLevelAddress) {
    auto session = parse_sdp(
        "v=0\no=- 1 1 IN IP6 ::1\ns=x\nt=0 0\nm=audio 7000/2 RTP/AVP 8\nc=IN IP6 ::1\n"
        "a=rtpmap:8 PCMA/8000/2\n");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->media[0].connection_address, "::1");
    EXPECT_EQ(session->media[0].port, 7000u);
    EXPECT_EQ(session->media[0].formats[0].channels, 2u);
}

TEST(SdpParser, RefusesWhatIsNoSessionDescription) {
    const char* const broken[] = {
        "",
        "hello world",
        "o=- 1 1 IN IP4 1.2.3.4\r\nm=audio 1 RTP/AVP 0\r\nc=IN IP4 1.2.3.4\r\n",  // no v=
        "v=0\r\nm=audio 1 RTP/AVP 0\r\nc=IN IP4 1.2.3.4\r\n",                   // no o=
        "v=1\r\no=- 1 1 IN IP4 1.2.3.4\r\nc=IN IP4 1.2.3.4\r\nm=audio 1 RTP/AVP 0\r\n",
        "v=0\r\no=- x 1 IN IP4 1.2.3.4\r\nc=IN IP4 1.2.3.4\r\nm=audio 1 RTP/AVP 0\r\n",
        "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\nc=IN IP4 1.2.3.4\r\n",               // no stream
        "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\nm=audio 1 RTP/AVP 0\r\n",             // no address
        "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\nc=IN XX 1.2.3.4\r\nm=audio 1 RTP/AVP 0\r\n",
        "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\nc=IN IP4 1.2.3.4\r\nm=audio 70000 RTP/AVP 0\r\n",
        "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\nc=IN IP4 1.2.3.4\r\nm=audio RTP/AVP 0\r\n",
        "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\nc=IN IP4 1.2.3.4\r\nm=audio 1 RTP/AVP 0\r\nbad\r\n",
    };
    for (const char* text : broken) EXPECT_FALSE(parse_sdp(text)) << text;
}

TEST(SdpParser, IgnoresMalformedAttributesOfKnownFormats) {
    auto session = parse_sdp(
        "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\nc=IN IP4 1.2.3.4\r\nm=audio 1 RTP/AVP 0 200 x\r\n"
        "a=rtpmap:0 PCMU/0\r\na=rtpmap:0\r\na=rtpmap:55 foo/8000\r\na=fmtp:0\r\na=rtcp:0\r\n");
    ASSERT_TRUE(session);
    const SdpMedia& audio = session->media[0];
    EXPECT_EQ(audio.format_tokens.size(), 3u);
    ASSERT_EQ(audio.formats.size(), 1u);  // 200 and x are no payload types
    EXPECT_EQ(audio.formats[0].encoding, "PCMU");
    EXPECT_EQ(audio.formats[0].clock_rate, 8000u);
    EXPECT_EQ(audio.rtcp_port, 0u);
}

}  // namespace
}  // namespace sua::sip
