#include <gtest/gtest.h>

#include "sua/sip/sdp_builder.h"

namespace sua::sip {
namespace {

constexpr uint64_t kTime = 3912345678ULL;

LocalSdp phone_offer() {
    LocalSdp sdp;
    sdp.session_id = kTime;
    sdp.session_version = kTime;
    sdp.address = "127.0.0.1";
    sdp.rtp_port = 20000;
    sdp.rtcp_port = 20001;
    sdp.codecs = {{"red", 104, 8000, 1, ""},
                  {"G729", 18, 8000, 1, "annexb=no"},
                  {"PCMA", 8, 8000, 1, ""},
                  {"PCMU", 0, 8000, 1, ""}};
    return sdp;
}

TEST(SdpBuilder, OfferListsEveryCodecInOrderThenTelephoneEvent) {
    EXPECT_EQ(build_sdp(phone_offer()),
              "v=0\r\n"
              "o=- 3912345678 3912345678 IN IP4 127.0.0.1\r\n"
              "s=rtpmedia\r\n"
              "c=IN IP4 127.0.0.1\r\n"
              "t=0 0\r\n"
              "m=audio 20000 RTP/AVP 104 18 8 0 101\r\n"
              "a=rtcp:20001 IN IP4 127.0.0.1\r\n"
              "a=rtpmap:104 red/8000\r\n"
              "a=rtpmap:18 G729/8000\r\n"
              "a=fmtp:18 annexb=no\r\n"
              "a=rtpmap:8 PCMA/8000\r\n"
              "a=rtpmap:0 PCMU/8000\r\n"
              "a=sendrecv\r\n"
              "a=rtpmap:101 telephone-event/8000\r\n"
              "a=fmtp:101 0-15\r\n");
}

TEST(SdpBuilder, HoldReofferOverIpv6KeepsSessionName) {
    LocalSdp sdp = phone_offer();
    sdp.address = "::1";
    sdp.session_version = kTime + 1;
    sdp.codecs.resize(1);
    sdp.direction = MediaDirection::SendOnly;
    EXPECT_EQ(build_sdp(sdp),
              "v=0\r\n"
              "o=- 3912345678 3912345679 IN IP6 ::1\r\n"
              "s=rtpmedia\r\n"
              "c=IN IP6 ::1\r\n"
              "t=0 0\r\n"
              "m=audio 20000 RTP/AVP 104 101\r\n"
              "a=rtcp:20001 IN IP6 ::1\r\n"
              "a=rtpmap:104 red/8000\r\n"
              "a=sendonly\r\n"
              "a=rtpmap:101 telephone-event/8000\r\n"
              "a=fmtp:101 0-15\r\n");
}

TEST(SdpBuilder, AnswerDeclinesOtherStreamsInTheirPlaces) {
    LocalSdp sdp = phone_offer();
    sdp.codecs = {{"PCMU", 0, 8000, 1, ""}};
    sdp.telephone_event_pt = -1;
    SdpMedia video;
    video.type = "video";
    video.protocol = "RTP/AVP";
    video.format_tokens = {"31", "34"};
    SdpMedia image;
    image.type = "image";
    image.protocol = "udptl";
    image.format_tokens = {"t38"};
    sdp.declined = {video, image};
    sdp.audio_index = 1;
    const std::string text = build_sdp(sdp);
    EXPECT_NE(text.find("t=0 0\r\n"
                        "m=video 0 RTP/AVP 31 34\r\n"
                        "m=audio 20000 RTP/AVP 0\r\n"
                        "a=rtcp:20001 IN IP4 127.0.0.1\r\n"
                        "a=rtpmap:0 PCMU/8000\r\n"
                        "a=sendrecv\r\n"
                        "m=image 0 udptl t38\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("telephone-event"), std::string::npos);
}

TEST(SdpBuilder, NtpClockCountsFrom1900) {
    EXPECT_GT(ntp_seconds_now(), 2208988800ULL + 1700000000ULL);
}

}  // namespace
}  // namespace sua::sip
