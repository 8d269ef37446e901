#include "sua/sip/sdp_builder.h"

#include <ctime>

#include "sipstack/media/stack_defaults.h"

namespace sua::sip {
namespace {

constexpr uint64_t kNtpUnixOffset = 2208988800ULL;

const char* address_family(const std::string& address) {
    return address.find(':') == std::string::npos ? "IP4" : "IP6";
}

void append_line(std::string& out, const std::string& line) {
    out += line;
    out += "\r\n";
}

void append_codec_lines(std::string& out, const SdpFormat& codec) {
    std::string rtpmap = "a=rtpmap:" + std::to_string(codec.payload_type) + " " + codec.encoding +
                         "/" + std::to_string(codec.clock_rate);
    if (codec.channels > 1) rtpmap += "/" + std::to_string(codec.channels);
    append_line(out, rtpmap);
    if (!codec.fmtp.empty()) {
        append_line(out, "a=fmtp:" + std::to_string(codec.payload_type) + " " + codec.fmtp);
    }
}

void append_declined(std::string& out, const SdpMedia& media) {
    std::string line = "m=" + media.type + " 0 " + media.protocol;
    for (const auto& token : media.format_tokens) line += " " + token;
    append_line(out, line);
}

void append_audio(std::string& out, const LocalSdp& sdp) {
    std::string m_line = "m=audio " + std::to_string(sdp.rtp_port) + " RTP/AVP";
    for (const auto& codec : sdp.codecs) m_line += " " + std::to_string(codec.payload_type);
    if (sdp.telephone_event_pt >= 0) m_line += " " + std::to_string(sdp.telephone_event_pt);
    append_line(out, m_line);
    append_line(out, "a=rtcp:" + std::to_string(sdp.rtcp_port) + " IN " +
                         address_family(sdp.address) + " " + sdp.address);
    for (const auto& codec : sdp.codecs) append_codec_lines(out, codec);
    append_line(out, std::string("a=") + direction_attribute(sdp.direction));
    if (sdp.telephone_event_pt >= 0) {
        const std::string pt = std::to_string(sdp.telephone_event_pt);
        append_line(out, "a=rtpmap:" + pt + " telephone-event/8000");
        append_line(out, "a=fmtp:" + pt + " 0-15");
    }
}

}  // namespace

uint64_t ntp_seconds_now() {
    return static_cast<uint64_t>(std::time(nullptr)) + kNtpUnixOffset;
}

const char* direction_attribute(MediaDirection direction) {
    switch (direction) {
        case MediaDirection::SendOnly: return "sendonly";
        case MediaDirection::RecvOnly: return "recvonly";
        case MediaDirection::Inactive: return "inactive";
        case MediaDirection::SendRecv: break;
    }
    return "sendrecv";
}

std::string build_sdp(const LocalSdp& sdp) {
    const char* family = address_family(sdp.address);
    std::string out;
    append_line(out, "v=0");
    append_line(out, "o=- " + std::to_string(sdp.session_id) + " " +
                         std::to_string(sdp.session_version) + " IN " + family + " " + sdp.address);
    append_line(out, std::string("s=") + sipstack::kSdpSessionName);
    append_line(out, std::string("c=IN ") + family + " " + sdp.address);
    append_line(out, "t=0 0");
    const std::size_t stream_count = sdp.declined.size() + 1;
    std::size_t next_declined = 0;
    for (std::size_t index = 0; index < stream_count; ++index) {
        if (index == sdp.audio_index || next_declined == sdp.declined.size()) {
            append_audio(out, sdp);
        } else {
            append_declined(out, sdp.declined[next_declined++]);
        }
    }
    return out;
}

}  // namespace sua::sip
