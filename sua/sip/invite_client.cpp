// The caller's side of the initial INVITE: offer, provisional and final responses, digest
// challenges, CANCEL and the ACK of the 2xx.
#include <cassert>

#include "sua/sip/call_engine.h"
#include "sua/sip/dialog_message.h"

namespace sua::sip {
namespace {

bool is_challenge(int code) { return code == 401 || code == 407; }

}  // namespace

Status CallEngine::make_call(AccId acc, const std::string& destination, void* user_data,
                             CallId* id) {
    assert(signalling_.on_owner_thread());
    const std::string target = normalize_uri(destination);
    const std::string remote_party = name_addr_of(destination);
    if (target.empty() || remote_party.empty()) return E_INVALID_ARG;
    const std::string local_party = name_addr_of(signalling_.account_uri(acc));
    const std::string contact = signalling_.local_contact(acc);
    if (local_party.empty() || contact.empty()) return E_NOT_FOUND;
    auto slot = free_slot();
    if (!slot) return E_TOO_MANY;

    CallRecord& call = create_record(*slot, acc, true);
    call.user_data = user_data;
    call.dialog.call_id = random_token() + random_token();
    call.dialog.local_tag = random_token();
    call.dialog.local_party = local_party;
    call.dialog.remote_party = remote_party;
    call.dialog.remote_target = target;
    call.dialog.local_contact = contact;
    call.dialog.local_cseq = 1;
    const std::string sdp = local_offer(call, MediaDirection::SendRecv);
    if (sdp.empty()) {
        calls_[*slot].reset();
        return E_INVALID_OP;
    }
    // Reported before the INVITE leaves, so that no answer can overtake it.
    set_state(call, INV_STATE_CALLING, 0);
    const Status status = send_invite(call, sdp, nullptr);
    if (status != SUCCESS) {
        calls_[*slot].reset();
        return status;
    }
    if (id) *id = call.id;
    return SUCCESS;
}

Status CallEngine::send_invite(CallRecord& call, const std::string& sdp,
                               const osip_message_t* challenge) {
    RequestText request{"INVITE", call.dialog.remote_target, new_via_branch(),
                        call.dialog.local_cseq, sdp};
    MessagePtr invite = parse_message(write_request(call.dialog, request));
    if (!invite) return E_INVALID_ARG;
    if (challenge) {
        const Status status = signalling_.authorize(call.acc, *challenge, *invite);
        if (status != SUCCESS) return status;
    }
    // The CANCEL repeats the INVITE's Request-URI, branch, CSeq number and Route.
    request.method = "CANCEL";
    request.sdp.clear();
    call.invite.cancel_text = write_request(call.dialog, request);
    return signalling_.send_request(std::move(invite),
                                    response_handler(call, &CallEngine::on_invite_response));
}

void CallEngine::on_invite_response(CallRecord& call, const ClientEvent& event) {
    assert(signalling_.on_owner_thread());
    const int code = event.status;
    if (call.state == INV_STATE_DISCONNECTED) return;
    if (!event.response) {
        if (event.is_final()) end_call(call, code);
        return;
    }
    const osip_message_t& response = *event.response;
    if (code >= 200 && code < 300) {
        on_invite_answered(call, response);
        return;
    }
    if (code < 200) {
        call.invite.provisional_received = true;
        if (call.invite.cancel_requested && !call.invite.cancel_sent) send_cancel(call);
        if (code == 100) return;
        if (!header_tag(response.to).empty()) complete_from_response(call.dialog, response);
        if (call.remote_contact.empty()) call.remote_contact = contact_text_of(response);
        if (!call.media.stream && !sdp_body_of(response).empty()) take_answer(call, response);
        set_state(call, INV_STATE_EARLY, code);
        return;
    }
    if (is_challenge(code) && !call.invite.auth_tried && !call.invite.cancel_requested) {
        call.invite.auth_tried = true;
        call.invite.provisional_received = false;
        ++call.dialog.local_cseq;
        const std::string sdp = local_offer(call, MediaDirection::SendRecv);
        if (send_invite(call, sdp, &response) == SUCCESS) return;
    }
    end_call(call, code);
}

void CallEngine::on_invite_answered(CallRecord& call, const osip_message_t& response) {
    complete_from_response(call.dialog, response);
    call.remote_contact = contact_text_of(response);
    send_ack(call, response);
    if (call.invite.cancel_requested) {
        // The peer answered before our CANCEL reached it: end the session it set up.
        send_bye(call);
        end_call(call, response.status_code);
        return;
    }
    if (!call.media.stream && !take_answer(call, response)) {
        send_bye(call);
        end_call(call, 488);
        return;
    }
    set_state(call, INV_STATE_CONNECTING, response.status_code);
    set_state(call, INV_STATE_CONFIRMED, 0);
}

void CallEngine::send_cancel(CallRecord& call) {
    call.invite.cancel_sent = true;
    if (MessagePtr cancel = parse_message(call.invite.cancel_text)) {
        // The INVITE's own transaction reports the 487 that ends the call.
        signalling_.send_request(std::move(cancel), [](const ClientEvent&) {});
    }
}

void CallEngine::send_ack(CallRecord& call, const osip_message_t& response) {
    call.answers.ack_cseq = cseq_of(response);
    call.answers.ack_text = acknowledge(call.dialog, response);
}

std::string CallEngine::acknowledge(const Dialog& dialog, const osip_message_t& response) {
    const auto cseq = static_cast<uint32_t>(cseq_of(response));
    std::string text = write_request(dialog, {"ACK", dialog.remote_target, "", cseq, ""});
    send_ack_text(text);
    return text;
}

void CallEngine::send_ack_text(const std::string& ack_text) {
    if (MessagePtr ack = parse_message(ack_text)) signalling_.send_ack(std::move(ack));
}

// A 2xx to one of our INVITEs outside its transaction. The repetition of the answer the call
// took is acknowledged again; any other answer to an INVITE of ours (outgoing: a forking
// proxy's second callee, also after the call ended unanswered) is a dialog to end.
void CallEngine::answer_repeated_2xx(const Dialog& dialog, InviteAnswers& answers, bool outgoing,
                                     const osip_message_t& response) {
    const bool taken = !answers.ack_text.empty() && header_tag(response.to) == dialog.remote_tag;
    if (taken) {
        if (cseq_of(response) == answers.ack_cseq) send_ack_text(answers.ack_text);
        return;
    }
    if (outgoing) end_forked_dialog(dialog, answers, response);
}

// The second callee's dialog is acknowledged, so that it stops repeating the 2xx, and ended at
// once; the call goes on with the first answer, if any.
void CallEngine::end_forked_dialog(const Dialog& dialog, InviteAnswers& answers,
                                   const osip_message_t& response) {
    const std::string tag = header_tag(response.to);
    auto known = answers.forked_acks.find(tag);
    if (known != answers.forked_acks.end()) {
        send_ack_text(known->second);
        return;
    }
    if (answers.forked_acks.size() >= kMaxForkedDialogs) return;
    Dialog fork = dialog;
    complete_from_response(fork, response);
    answers.forked_acks.emplace(tag, acknowledge(fork, response));
    const RequestText bye{"BYE", fork.remote_target, "", ++fork.local_cseq, ""};
    if (MessagePtr request = parse_message(write_request(fork, bye))) {
        signalling_.send_request(std::move(request), [](const ClientEvent&) {});
    }
}

}  // namespace sua::sip
