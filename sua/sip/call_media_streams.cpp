#include "sua/sip/call_media_streams.h"

namespace sua::sip {
namespace {

media::Direction media_direction(MediaDirection direction) {
    switch (direction) {
        case MediaDirection::SendOnly: return media::Direction::SendOnly;
        case MediaDirection::RecvOnly: return media::Direction::RecvOnly;
        case MediaDirection::Inactive: return media::Direction::Inactive;
        case MediaDirection::SendRecv: break;
    }
    return media::Direction::SendRecv;
}

}  // namespace

std::vector<SdpFormat> CallMediaStreams::enabled_codecs() {
    std::vector<SdpFormat> formats;
    for (const auto& codec : media::enabled_codecs()) {
        formats.push_back({codec.encoding_name, codec.payload_type, codec.clock_rate,
                           codec.channels, codec.fmtp});
    }
    return formats;
}

bool CallMediaStreams::transport(unsigned slot, RtpAddress* address) {
    if (slot >= media::transport_count()) return false;
    address->address = media::transport_address();
    address->rtp_port = media::transport_rtp_port(slot);
    address->rtcp_port = media::transport_rtcp_port(slot);
    return address->rtp_port != 0;
}

Status CallMediaStreams::start_stream(CallId call, unsigned slot, const NegotiatedStream& stream,
                                      MediaDirection direction, ConfSlot* conf_slot) {
    auto running = streams_.find(call);
    const bool same_format = running != streams_.end() &&
                             running->second.encoding == stream.codec.encoding &&
                             running->second.payload_type == stream.codec.payload_type &&
                             running->second.event_payload_type == stream.telephone_event_pt;
    if (same_format) {
        const media::StreamId id = running->second.id;
        Status status = media::stream_set_remote(id, stream.remote_address, stream.remote_rtp_port,
                                                 stream.remote_rtcp_address,
                                                 stream.remote_rtcp_port);
        if (status == SUCCESS) status = media::stream_set_direction(id, media_direction(direction));
        *conf_slot = media::stream_conf_slot(id);
        return status;
    }
    // A new codec or payload type needs a new stream.
    stop_stream(call);
    media::StreamParams params;
    params.transport_index = slot;
    params.remote_addr = stream.remote_address;
    params.remote_rtp_port = stream.remote_rtp_port;
    params.remote_rtcp_addr = stream.remote_rtcp_address;
    params.remote_rtcp_port = stream.remote_rtcp_port;
    params.encoding_name = stream.codec.encoding;
    params.tx_payload_type = stream.codec.payload_type;
    params.rx_payload_type = stream.codec.payload_type;
    params.tx_event_payload_type = stream.telephone_event_pt;
    params.rx_event_payload_type = stream.telephone_event_pt;
    params.direction = media_direction(direction);
    params.call = call;
    media::StreamId id = -1;
    const Status status = media::stream_create(params, &id);
    if (status != SUCCESS) return status;
    streams_[call] = {id, stream.codec.encoding, stream.codec.payload_type,
                      stream.telephone_event_pt};
    *conf_slot = media::stream_conf_slot(id);
    return SUCCESS;
}

Status CallMediaStreams::send_dtmf(CallId call, const std::vector<uint8_t>& events) {
    auto running = streams_.find(call);
    if (running == streams_.end()) return E_INVALID_OP;
    return media::stream_dial_dtmf(running->second.id, events);
}

void CallMediaStreams::stop_stream(CallId call) {
    auto running = streams_.find(call);
    if (running == streams_.end()) return;
    media::stream_destroy(running->second.id);
    streams_.erase(running);
}

}  // namespace sua::sip
