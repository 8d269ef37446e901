// What the call layer needs of the media engine: the codecs to offer, one RTP transport per
// call slot, and one stream per call with an active session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sua/sip/sdp_negotiation.h"
#include "sua/sip/sdp_session.h"
#include "sua/sua.h"

namespace sua::sip {

struct RtpAddress {
    std::string address;
    unsigned rtp_port = 0;
    unsigned rtcp_port = 0;
};

class CallMedia {
public:
    virtual ~CallMedia() = default;

    // Codecs with a priority above 0, highest first, under their payload types.
    virtual std::vector<SdpFormat> enabled_codecs() = 0;
    // Where the transport of a call slot receives; false when there is none.
    virtual bool transport(unsigned slot, RtpAddress* address) = 0;
    // Starts or changes the call's stream on the transport of its slot.
    virtual Status start_stream(CallId call, unsigned slot, const NegotiatedStream& stream,
                                MediaDirection direction, ConfSlot* conf_slot) = 0;
    // Queues telephone events (0-15, as media::dtmf_event_of_digit numbers the digits).
    virtual Status send_dtmf(CallId call, const std::vector<uint8_t>& events) = 0;
    virtual void stop_stream(CallId call) = 0;
};

}  // namespace sua::sip
