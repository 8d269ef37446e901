#include "sua/sip/sdp_negotiation.h"

#include <arpa/inet.h>
#include <strings.h>

namespace sua::sip {
namespace {

constexpr unsigned kLastPort = 65535;

bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool same_codec(const SdpFormat& a, const SdpFormat& b) {
    return !a.encoding.empty() && same_name(a.encoding, b.encoding) &&
           a.clock_rate == b.clock_rate && a.channels == b.channels;
}

bool is_hold_address(const std::string& address) { return address == "0.0.0.0"; }

// The phone sends media to IPv4 unicast addresses only; names are not looked up, and no
// stream of a call goes to a group or to everyone.
bool is_ipv4_unicast(const std::string& address) {
    in_addr numeric{};
    if (inet_pton(AF_INET, address.c_str(), &numeric) != 1) return false;
    const in_addr_t host_order = ntohl(numeric.s_addr);
    return host_order != INADDR_BROADCAST && !IN_MULTICAST(host_order);
}

// Where RTCP goes: where a=rtcp says (RFC 3605), else to the next port of the RTP address. An
// a=rtcp naming an address the phone cannot send to is ignored rather than cost the call its
// audio. False when the RTCP port would lie beyond the last port.
bool set_rtcp_destination(const SdpMedia& media, NegotiatedStream& stream) {
    const bool usable_address = media.rtcp_address.empty() ||
                                (is_ipv4_unicast(media.rtcp_address) && !is_hold_address(media.rtcp_address));
    const bool follow_attribute = media.rtcp_port != 0 && usable_address;
    stream.remote_rtcp_port = follow_attribute ? media.rtcp_port : media.port + 1;
    stream.remote_rtcp_address =
        follow_attribute && !media.rtcp_address.empty() ? media.rtcp_address : stream.remote_address;
    return stream.remote_rtcp_port <= kLastPort;
}

bool is_usable_audio(const SdpMedia& media) {
    return media.type == "audio" && media.port != 0 && media.protocol == "RTP/AVP";
}

std::optional<SdpFormat> first_common_codec(const SdpMedia& media,
                                            const std::vector<SdpFormat>& local) {
    for (const auto& remote : media.formats) {
        for (const auto& ours : local) {
            if (!same_codec(remote, ours)) continue;
            SdpFormat chosen = ours;
            chosen.payload_type = remote.payload_type;
            return chosen;
        }
    }
    return std::nullopt;
}

int telephone_event_of(const SdpMedia& media) {
    for (const auto& format : media.formats) {
        if (same_name(format.encoding, "telephone-event") && format.clock_rate == 8000) {
            return format.payload_type;
        }
    }
    return -1;
}

std::optional<NegotiatedStream> read_stream(const SdpSession& session, const SdpMedia& media,
                                            const std::vector<SdpFormat>& local) {
    auto codec = first_common_codec(media, local);
    if (!codec) return std::nullopt;
    NegotiatedStream stream;
    stream.codec = *codec;
    stream.telephone_event_pt = telephone_event_of(media);
    stream.remote_address =
        media.connection_address.empty() ? session.connection_address : media.connection_address;
    if (!is_ipv4_unicast(stream.remote_address)) return std::nullopt;
    stream.remote_rtp_port = media.port;
    if (!set_rtcp_destination(media, stream)) return std::nullopt;
    stream.remote_direction = media.has_direction ? media.direction : session.direction;
    if (is_hold_address(stream.remote_address)) stream.remote_direction = MediaDirection::Inactive;
    stream.remote_hold = stream.remote_direction == MediaDirection::SendOnly ||
                         stream.remote_direction == MediaDirection::Inactive;
    return stream;
}

}  // namespace

std::optional<OfferChoice> negotiate_offer(const SdpSession& offer,
                                           const std::vector<SdpFormat>& enabled) {
    for (std::size_t index = 0; index < offer.media.size(); ++index) {
        if (!is_usable_audio(offer.media[index])) continue;
        auto stream = read_stream(offer, offer.media[index], enabled);
        if (!stream) continue;
        OfferChoice choice;
        choice.stream = *stream;
        choice.audio_index = index;
        for (std::size_t other = 0; other < offer.media.size(); ++other) {
            if (other != index) choice.declined.push_back(offer.media[other]);
        }
        return choice;
    }
    return std::nullopt;
}

std::optional<NegotiatedStream> negotiate_answer(const SdpSession& answer,
                                                 const std::vector<SdpFormat>& offered) {
    for (const auto& media : answer.media) {
        if (!is_usable_audio(media)) continue;
        return read_stream(answer, media, offered);
    }
    return std::nullopt;
}

MediaDirection answer_direction(MediaDirection remote, bool local_hold) {
    const bool peer_sends = remote == MediaDirection::SendRecv || remote == MediaDirection::SendOnly;
    const bool peer_receives =
        remote == MediaDirection::SendRecv || remote == MediaDirection::RecvOnly;
    const bool we_send = peer_receives;
    const bool we_receive = peer_sends && !local_hold;
    if (we_send && we_receive) return MediaDirection::SendRecv;
    if (we_send) return MediaDirection::SendOnly;
    if (we_receive) return MediaDirection::RecvOnly;
    return MediaDirection::Inactive;
}

}  // namespace sua::sip
