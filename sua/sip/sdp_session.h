// A session description as the engine reads and writes it: one audio stream, optionally
// beside other streams that the phone declines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sua::sip {

// One payload format of an m= line, with what its rtpmap and fmtp say.
struct SdpFormat {
    std::string encoding;  // "PCMU", "G729", "red", "telephone-event"
    int payload_type = -1;
    unsigned clock_rate = 8000;
    unsigned channels = 1;
    std::string fmtp;  // parameters after "a=fmtp:<pt> ", empty when none
};

enum class MediaDirection { SendRecv, SendOnly, RecvOnly, Inactive };

// One m= line with its attributes.
struct SdpMedia {
    std::string type;         // "audio", "video", ...
    unsigned port = 0;        // 0: declined
    std::string protocol;     // "RTP/AVP"
    std::vector<std::string> format_tokens;  // the m= line's formats as written
    std::vector<SdpFormat> formats;  // formats with a number, in m= line order
    std::string connection_address;  // media-level c=, empty when absent
    unsigned rtcp_port = 0;          // a=rtcp, 0 when absent
    std::string rtcp_address;        // a=rtcp's address (RFC 3605), empty when it names none
    bool has_direction = false;
    MediaDirection direction = MediaDirection::SendRecv;
};

struct SdpSession {
    std::string origin_user;
    uint64_t session_id = 0;
    uint64_t session_version = 0;
    std::string origin_address;
    std::string session_name;
    std::string connection_address;  // session-level c=, empty when absent
    MediaDirection direction = MediaDirection::SendRecv;  // session-level attribute
    std::vector<SdpMedia> media;
};

}  // namespace sua::sip
