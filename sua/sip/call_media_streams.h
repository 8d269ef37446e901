// The call layer's view of the media engine: one stream per call, on the RTP transport pair
// of the call's slot.
#pragma once

#include <map>

#include "sua/media/media_engine.h"
#include "sua/sip/call_media.h"

namespace sua::sip {

class CallMediaStreams : public CallMedia {
public:
    std::vector<SdpFormat> enabled_codecs() override;
    bool transport(unsigned slot, RtpAddress* address) override;
    Status start_stream(CallId call, unsigned slot, const NegotiatedStream& stream,
                        MediaDirection direction, ConfSlot* conf_slot) override;
    Status send_dtmf(CallId call, const std::vector<uint8_t>& events) override;
    void stop_stream(CallId call) override;

private:
    struct Running {
        media::StreamId id = -1;
        std::string encoding;
        int payload_type = -1;
        int event_payload_type = -1;
    };
    std::map<CallId, Running> streams_;
};

}  // namespace sua::sip
