// Requests inside an established call: re-INVITEs for hold and unhold in both directions,
// and BYE.
#include <cassert>

#include "sua/sip/call_engine.h"
#include "sua/sip/dialog_message.h"
#include "sua/sip/sdp_parser.h"

namespace sua::sip {
Status CallEngine::set_hold(CallId id) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find(id);
    if (!call || call->state != INV_STATE_CONFIRMED || call->reinvite.pending) {
        return E_INVALID_OP;
    }
    call->reinvite.hold_before = call->media.local_hold;
    call->media.local_hold = true;
    return send_reinvite(*call, nullptr);
}

Status CallEngine::reinvite(CallId id, bool unhold) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find(id);
    if (!call || call->state != INV_STATE_CONFIRMED || call->reinvite.pending) {
        return E_INVALID_OP;
    }
    call->reinvite.hold_before = call->media.local_hold;
    if (unhold) call->media.local_hold = false;
    return send_reinvite(*call, nullptr);
}

Status CallEngine::send_reinvite(CallRecord& call, const osip_message_t* challenge) {
    const MediaDirection direction =
        call.media.local_hold ? MediaDirection::SendOnly : MediaDirection::SendRecv;
    const std::string sdp = local_offer(call, direction);
    RequestText request{"INVITE", call.dialog.remote_target, new_via_branch(),
                        ++call.dialog.local_cseq, sdp};
    MessagePtr invite = parse_message(write_request(call.dialog, request));
    if (!invite || sdp.empty()) {
        call.media.local_hold = call.reinvite.hold_before;
        return E_INVALID_OP;
    }
    if (challenge) {
        const Status status = signalling_.authorize(call.acc, *challenge, *invite);
        if (status != SUCCESS) return status;
    } else {
        call.reinvite.auth_tried = false;
    }
    const Status status = signalling_.send_request(std::move(invite), reinvite_response_handler(call));
    if (status != SUCCESS) {
        call.media.local_hold = call.reinvite.hold_before;
        return status;
    }
    call.reinvite.pending = true;
    return SUCCESS;
}

// A 2xx is acknowledged even when the call ended meanwhile (the engine's BYE crossed it) or is
// gone: unacknowledged, the peer would repeat it for half a minute.
ClientCallback CallEngine::reinvite_response_handler(const CallRecord& call) {
    ClientCallback to_call = response_handler(call, &CallEngine::on_reinvite_response);
    return [this, id = call.id, generation = call.generation, dialog = call.dialog,
            to_call = std::move(to_call)](const ClientEvent& event) {
        const CallRecord* target = find(id);
        const bool live = target && target->generation == generation && target->state != INV_STATE_DISCONNECTED;
        if (!live && event.status >= 200 && event.status < 300 && event.response) {
            late_acks_.remember(dialog.call_id, cseq_of(*event.response), acknowledge(dialog, *event.response));
            return;
        }
        to_call(event);
    };
}

void CallEngine::on_reinvite_response(CallRecord& call, const ClientEvent& event) {
    assert(signalling_.on_owner_thread());
    const int code = event.status;
    if (code < 200 || call.state == INV_STATE_DISCONNECTED) return;
    call.reinvite.pending = false;
    if (code < 300 && event.response) {
        const osip_message_t& response = *event.response;
        send_ack(call, response);
        if (!take_answer(call, response)) {
            call.media.local_hold = call.reinvite.hold_before;
        }
        return;
    }
    if ((code == 401 || code == 407) && event.response && !call.reinvite.auth_tried) {
        call.reinvite.auth_tried = true;
        if (send_reinvite(call, event.response) == SUCCESS) return;
    }
    call.reinvite.auth_tried = false;
    call.media.local_hold = call.reinvite.hold_before;
    // The dialog is gone on the peer's side (RFC 3261 section 12.2.1.2).
    if (code == 481 || code == 408) {
        end_call(call, code);
    }
}

void CallEngine::on_reinvite(CallRecord& call, ServerTransaction transaction,
                             const osip_message_t& request) {
    if (call.reinvite.pending) {
        respond(transaction, request, 491);
        return;
    }
    if (call.state != INV_STATE_CONFIRMED || call.pending_ack.waiting) {
        respond(transaction, request, 500);
        return;
    }
    if (!check_remote_cseq(call, transaction, request)) return;
    const std::string body = sdp_body_of(request);
    auto offer = parse_sdp(body);
    if (!offer) {
        respond(transaction, request, body.empty() ? 488 : 400);
        return;
    }
    auto choice = negotiate_offer(*offer, media_.enabled_codecs());
    if (!choice) {
        respond(transaction, request, 488);
        return;
    }
    const std::string sdp = local_answer(call, *choice);
    // The session changes only once the peer can hear our answer: a 2xx that could not be sent
    // (the endpoint answered 513 in its place) leaves the media and the target as they were.
    if (send_final_2xx(call, transaction, request, sdp) != SUCCESS) return;
    const std::string target = contact_uri_of(request);
    if (!target.empty()) call.dialog.remote_target = target;
    start_media(call, choice->stream);
}

void CallEngine::send_bye(CallRecord& call) {
    const uint32_t cseq = ++call.dialog.local_cseq;
    MessagePtr bye =
        parse_message(write_request(call.dialog, {"BYE", call.dialog.remote_target, "", cseq, ""}));
    if (bye) signalling_.send_request(std::move(bye), [](const ClientEvent&) {});
}

}  // namespace sua::sip
