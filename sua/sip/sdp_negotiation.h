// Offer/answer on the audio stream: which codec is used, where RTP goes, who holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sua/sip/sdp_session.h"

namespace sua::sip {

// What one side's description settles about the audio stream.
struct NegotiatedStream {
    SdpFormat codec;             // our codec, numbered as the peer numbers it
    int telephone_event_pt = -1; // the peer's number for DTMF events, -1 when it has none
    std::string remote_address;
    unsigned remote_rtp_port = 0;
    std::string remote_rtcp_address;
    unsigned remote_rtcp_port = 0;
    MediaDirection remote_direction = MediaDirection::SendRecv;
    bool remote_hold = false;  // the peer stopped sending to us or stopped listening
};

// The answerer's choice for a remote offer.
struct OfferChoice {
    NegotiatedStream stream;
    std::size_t audio_index = 0;    // place of the audio stream among the offer's streams
    std::vector<SdpMedia> declined;  // the offer's other streams, in order
};

// Picks the first codec of the offer that is enabled here. nullopt when the offer has no
// usable audio stream (RTP/AVP to an IPv4 unicast address, with room for RTCP on the port
// after RTP unless a=rtcp names another) or no codec in common (the call or re-INVITE is then
// refused with 488).
std::optional<OfferChoice> negotiate_offer(const SdpSession& offer,
                                           const std::vector<SdpFormat>& enabled);

// Reads the answer to our offer: the first codec of the answer that we offered. nullopt when
// the answer declines audio or holds nothing we offered.
std::optional<NegotiatedStream> negotiate_answer(const SdpSession& answer,
                                                 const std::vector<SdpFormat>& offered);

// Direction of our side given the peer's and whether we hold the call.
MediaDirection answer_direction(MediaDirection remote, bool local_hold);

}  // namespace sua::sip
