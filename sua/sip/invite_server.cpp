// The callee's side of the initial INVITE: the call limit, the offer, provisional and final
// answers, and the 2xx repeated until the ACK.
#include <cassert>

#include "sua/log.h"
#include "sua/sip/call_engine.h"
#include "sua/sip/dialog_message.h"
#include "sua/sip/message_builder.h"
#include "sua/sip/message_checks.h"
#include "sua/sip/sdp_parser.h"
#include "sua/sip/sip_timers.h"

namespace sua::sip {

void CallEngine::on_invite(ServerTransaction transaction, const osip_message_t& request) {
    assert(signalling_.on_owner_thread());
    const std::vector<std::string> unsupported = unsupported_extensions(request);
    if (!unsupported.empty()) {
        refuse_extensions(transaction, request, unsupported);
        return;
    }
    if (header_tag(request.to).empty()) {
        on_new_invite(transaction, request);
        return;
    }
    CallRecord* call = find_by_dialog(request);
    if (!call) {
        respond(transaction, request, 481);
        return;
    }
    on_reinvite(*call, transaction, request);
}

// RFC 3261 section 8.2.2.3: 420 names the extensions the request required in vain.
void CallEngine::refuse_extensions(ServerTransaction transaction, const osip_message_t& request,
                                   const std::vector<std::string>& unsupported) {
    MessagePtr response(build_response(&request, 420));
    if (!response) return;
    std::string tags;
    for (const auto& tag : unsupported) tags += (tags.empty() ? "" : ", ") + tag;
    osip_message_set_header(response.get(), "Unsupported", tags.c_str());
    signalling_.send_response(transaction, std::move(response));
}

void CallEngine::on_new_invite(ServerTransaction transaction, const osip_message_t& request) {
    auto slot = free_slot();
    if (!slot || count() >= max_calls_) {
        log_write(2, "pjsua_call.c", "Unable to accept incoming call (too many calls)");
        respond(transaction, request, 486, random_token());
        return;
    }
    const AccId acc = signalling_.account_for(request);
    const std::string contact = signalling_.local_contact(acc);
    if (contact.empty()) {
        respond(transaction, request, 404, random_token());
        return;
    }
    const std::string body = sdp_body_of(request);
    if (body.empty()) {
        // The phone answers offers only; a call without one is refused with our own offer.
        respond(transaction, request, 488, random_token(), {}, offer_for_refusal(*slot, contact));
        return;
    }
    auto offer = parse_sdp(body);
    if (!offer) {
        respond(transaction, request, 400, random_token());
        return;
    }
    auto choice = negotiate_offer(*offer, media_.enabled_codecs());
    if (!choice) {
        respond(transaction, request, 488, random_token(), {}, offer_for_refusal(*slot, contact));
        return;
    }
    // An INVITE that cannot even be answered 100 never becomes a call.
    if (respond(transaction, request, 100) != SUCCESS) return;

    CallRecord& call = create_record(*slot, acc, false);
    call.dialog = dialog_from_invite(request, contact);
    call.remote_contact = contact_text_of(request);
    call.invite_transaction = transaction;
    osip_message_t* copy = nullptr;
    if (osip_message_clone(&request, &copy) == 0) call.invite_request.reset(copy);
    call.media.remote_offer = *choice;
    call.state = INV_STATE_INCOMING;
    push(CallEvent::Kind::Incoming, call);
}

Status CallEngine::answer(CallId id, unsigned code) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find(id);
    if (!call || call->outgoing || call->final_sent || !call->invite_request) return E_INVALID_OP;
    if (code < 101 || code > 699) return E_INVALID_ARG;
    const int status = static_cast<int>(code);
    const OfferChoice& choice = *call->media.remote_offer;
    if (status < 200) {
        std::string sdp;
        if (status == 183) {
            sdp = initial_answer(*call);
            if (!call->media.stream) start_media(*call, choice.stream);
        }
        const Status sent = respond(call->invite_transaction, *call->invite_request, status,
                                    call->dialog.local_tag, call->dialog.local_contact, sdp);
        if (sent != SUCCESS) {
            call->final_sent = true;
            end_call(*call, 500);
            return sent;
        }
        set_state(*call, INV_STATE_EARLY, status);
        return SUCCESS;
    }
    call->final_sent = true;
    if (status >= 300) {
        respond(call->invite_transaction, *call->invite_request, status, call->dialog.local_tag);
        end_call(*call, status);
        return SUCCESS;
    }
    const std::string sdp = initial_answer(*call);
    if (!call->media.stream) start_media(*call, choice.stream);
    const Status sent = send_final_2xx(*call, call->invite_transaction, *call->invite_request, sdp);
    if (sent != SUCCESS) {
        end_call(*call, 500);
        return sent;
    }
    set_state(*call, INV_STATE_CONNECTING, status);
    return SUCCESS;
}

const std::string& CallEngine::initial_answer(CallRecord& call) {
    if (call.media.initial_answer.empty()) {
        call.media.initial_answer = local_answer(call, *call.media.remote_offer);
    }
    return call.media.initial_answer;
}

Status CallEngine::send_final_2xx(CallRecord& call, ServerTransaction transaction,
                                  const osip_message_t& request, const std::string& sdp) {
    stop_2xx(call);
    PendingAck& pending = call.pending_ack;
    pending.response_text = write_response(request, 200, status_text(200), call.dialog.local_tag,
                                           call.dialog.local_contact, sdp);
    pending.cseq = cseq_of(request);
    pending.waiting = true;
    pending.interval_ms = kT1Ms;
    pending.elapsed_ms = 0;
    MessagePtr response = parse_message(pending.response_text);
    const Status sent = response ? signalling_.send_response(transaction, std::move(response)) : E_INVALID_ARG;
    if (sent != SUCCESS) {
        pending.waiting = false;
        return sent;
    }
    const CallId id = call.id;
    const unsigned generation = call.generation;
    pending.timer = signalling_.start_timer(
        pending.interval_ms, [this, id, generation] { retransmit_2xx(id, generation); });
    return SUCCESS;
}

void CallEngine::retransmit_2xx(CallId id, unsigned generation) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find(id);
    if (!call || call->generation != generation || !call->pending_ack.waiting) return;
    PendingAck& pending = call->pending_ack;
    pending.elapsed_ms += pending.interval_ms;
    if (pending.elapsed_ms >= kRepeatWindowMs) {
        // No ACK: the session never came up on the peer's side (RFC 3261 section 13.3.1.4).
        pending.waiting = false;
        send_bye(*call);
        end_call(*call, 408);
        return;
    }
    if (MessagePtr response = parse_message(pending.response_text)) {
        signalling_.resend_response(std::move(response));
    }
    pending.interval_ms = std::min(pending.interval_ms * 2, kT2Ms);
    pending.timer = signalling_.start_timer(
        pending.interval_ms, [this, id, generation] { retransmit_2xx(id, generation); });
}

void CallEngine::stop_2xx(CallRecord& call) {
    if (call.pending_ack.timer != 0) signalling_.cancel_timer(call.pending_ack.timer);
    call.pending_ack.timer = 0;
    call.pending_ack.waiting = false;
}

}  // namespace sua::sip
