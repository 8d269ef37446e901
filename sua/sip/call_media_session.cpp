// The session descriptions of a call and the stream they set up.
#include <algorithm>

#include "sua/sip/call_engine.h"
#include "sua/sip/dialog_message.h"
#include "sua/sip/sdp_builder.h"
#include "sua/sip/sdp_parser.h"

namespace sua::sip {
namespace {

// A transport bound to any address advertises the address of our SIP contact.
LocalSdp sdp_on_transport(const RtpAddress& rtp, const std::string& contact) {
    LocalSdp sdp;
    sdp.address = rtp.address.empty() ? uri_host(contact) : rtp.address;
    sdp.rtp_port = rtp.rtp_port;
    sdp.rtcp_port = rtp.rtcp_port;
    return sdp;
}

// Every new description of a session keeps its id and raises the version by exactly one
// (RFC 3264 section 8): a peer that compares versions then sees each change once.
void next_version(SessionMedia& media) {
    if (media.sdp_session_id == 0) {
        media.sdp_session_id = ntp_seconds_now();
        media.sdp_version = media.sdp_session_id;
        return;
    }
    ++media.sdp_version;
}

// The next description of the call's session on its RTP transport, before its media lines.
LocalSdp next_description(SessionMedia& media, const RtpAddress& rtp, const std::string& contact) {
    next_version(media);
    LocalSdp sdp = sdp_on_transport(rtp, contact);
    sdp.session_id = media.sdp_session_id;
    sdp.session_version = media.sdp_version;
    return sdp;
}

CallMediaStatus status_of(const SessionMedia& media, const NegotiatedStream& stream) {
    if (media.local_hold) return CALL_MEDIA_LOCAL_HOLD;
    if (stream.remote_hold) return CALL_MEDIA_REMOTE_HOLD;
    return CALL_MEDIA_ACTIVE;
}

}  // namespace

std::string CallEngine::local_offer(CallRecord& call, MediaDirection direction) {
    RtpAddress rtp;
    if (!media_.transport(slot_of_call(call.id), &rtp)) return {};
    LocalSdp sdp = next_description(call.media, rtp, call.dialog.local_contact);
    sdp.codecs = media_.enabled_codecs();
    sdp.direction = direction;
    call.media.offered = sdp.codecs;
    return build_sdp(sdp);
}

std::string CallEngine::local_answer(CallRecord& call, const OfferChoice& choice) {
    RtpAddress rtp;
    if (!media_.transport(slot_of_call(call.id), &rtp)) return {};
    LocalSdp sdp = next_description(call.media, rtp, call.dialog.local_contact);
    sdp.codecs = {choice.stream.codec};
    sdp.telephone_event_pt = choice.stream.telephone_event_pt;
    sdp.direction = answer_direction(choice.stream.remote_direction, call.media.local_hold);
    sdp.declined = choice.declined;
    sdp.audio_index = choice.audio_index;
    return build_sdp(sdp);
}

std::string CallEngine::offer_for_refusal(CallId slot, const std::string& contact) {
    RtpAddress rtp;
    if (!media_.transport(slot, &rtp)) return {};
    LocalSdp sdp = sdp_on_transport(rtp, contact);
    sdp.session_id = ntp_seconds_now();
    sdp.session_version = sdp.session_id;
    sdp.codecs = media_.enabled_codecs();
    return build_sdp(sdp);
}

void CallEngine::start_media(CallRecord& call, const NegotiatedStream& stream) {
    const MediaDirection direction = answer_direction(stream.remote_direction, call.media.local_hold);
    ConfSlot conf_slot = INVALID_ID;
    if (media_.start_stream(call.id, slot_of_call(call.id), stream, direction, &conf_slot) != SUCCESS) {
        call.media.status = CALL_MEDIA_ERROR;
        push(CallEvent::Kind::Media, call);
        return;
    }
    call.media.stream = stream;
    call.media.conf_slot = conf_slot;
    call.media.status = status_of(call.media, stream);
    push(CallEvent::Kind::Media, call);
}

void CallEngine::stop_media(CallRecord& call) {
    if (!call.media.stream) return;
    media_.stop_stream(call.id);
    call.media.stream.reset();
    call.media.conf_slot = INVALID_ID;
    call.media.status = CALL_MEDIA_NONE;
    push(CallEvent::Kind::Media, call);
}

bool CallEngine::take_answer(CallRecord& call, const osip_message_t& response) {
    auto session = parse_sdp(sdp_body_of(response));
    if (!session) return false;
    auto stream = negotiate_answer(*session, call.media.offered);
    if (!stream) return false;
    start_media(call, *stream);
    return true;
}

}  // namespace sua::sip
