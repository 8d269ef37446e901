// Prints the phone's own session descriptions: offers, answers, re-offers for hold, the body
// of a 488 and of the answer to OPTIONS all come from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sua/sip/sdp_session.h"

namespace sua::sip {

inline constexpr int kTelephoneEventPayloadType = 101;

struct LocalSdp {
    uint64_t session_id = 0;       // NTP seconds when the session began
    uint64_t session_version = 0;  // NTP seconds, raised by every new offer of the session
    std::string address;           // RTP address, IPv4 or IPv6
    unsigned rtp_port = 0;
    unsigned rtcp_port = 0;
    std::vector<SdpFormat> codecs;  // in the order they are offered
    int telephone_event_pt = kTelephoneEventPayloadType;  // -1: no DTMF events
    MediaDirection direction = MediaDirection::SendRecv;
    // Streams of a remote offer that the phone declines, with their place in the offer; the
    // audio stream takes the place audio_index.
    std::vector<SdpMedia> declined;
    std::size_t audio_index = 0;
};

// Seconds since 1900-01-01, the clock of the o= line.
uint64_t ntp_seconds_now();

std::string build_sdp(const LocalSdp& sdp);

const char* direction_attribute(MediaDirection direction);

}  // namespace sua::sip
