#include "sua/sip/call_engine.h"

#include <algorithm>
#include <cassert>

#include "sua/log.h"
#include "sua/media/dtmf_event.h"
#include "sua/sip/dialog_message.h"
#include "sua/sip/message_builder.h"

namespace sua::sip {

const char* state_name(InvState state) {
    switch (state) {
        case INV_STATE_NULL: return "NULL";
        case INV_STATE_CALLING: return "CALLING";
        case INV_STATE_INCOMING: return "INCOMING";
        case INV_STATE_EARLY: return "EARLY";
        case INV_STATE_CONNECTING: return "CONNECTING";
        case INV_STATE_CONFIRMED: return "CONFIRMED";
        case INV_STATE_DISCONNECTED: return "DISCONNCTD";
    }
    return "UNKNOWN";
}

namespace {

int whole_seconds(Clock::duration duration) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

}  // namespace

CallEngine::CallEngine(CallSignalling& signalling, CallMedia& media, CallEventQueue& events,
                       unsigned max_calls)
    : signalling_(signalling),
      media_(media),
      events_(events),
      max_calls_(std::min<unsigned>(max_calls, MAX_CALLS_LIMIT)) {}

CallRecord* CallEngine::find(CallId call) {
    if (call < 0) return nullptr;
    CallRecord* record = calls_[slot_of_call(call)].get();
    return record && record->id == call ? record : nullptr;
}

const CallRecord* CallEngine::find(CallId call) const {
    if (call < 0) return nullptr;
    const CallRecord* record = calls_[slot_of_call(call)].get();
    return record && record->id == call ? record : nullptr;
}

CallRecord* CallEngine::find_by_dialog(const osip_message_t& request) {
    for (auto& call : calls_) {
        if (call && call->state != INV_STATE_DISCONNECTED && request_matches(call->dialog, request)) {
            return call.get();
        }
    }
    return nullptr;
}

std::optional<CallId> CallEngine::free_slot() const {
    for (unsigned id = 0; id < max_calls_; ++id) {
        if (!calls_[id]) return static_cast<CallId>(id);
    }
    return std::nullopt;
}

CallRecord& CallEngine::create_record(CallId slot, AccId acc, bool outgoing) {
    calls_[slot] = std::make_unique<CallRecord>();
    CallRecord& call = *calls_[slot];
    call.generation = next_generation_++;
    call.id = call_id_of_slot(slot, call.generation);
    call.acc = acc;
    call.outgoing = outgoing;
    call.start_time = Clock::now();
    return call;
}

void CallEngine::push(CallEvent::Kind kind, const CallRecord& call) {
    assert(signalling_.on_owner_thread());
    const bool final_report = kind == CallEvent::Kind::State && call.state == INV_STATE_DISCONNECTED;
    CallInfo info = info_of(call);
    info.last_status_text = status_text(call.last_status);  // reports name even status 0
    events_.push({kind, call.id, call.acc, call.generation, final_report, std::move(info)});
}

void CallEngine::set_state(CallRecord& call, InvState state, int status) {
    call.state = state;
    if (status != 0) {
        call.last_status = status;
        call.last_status_text = status_text(status);
    }
    if (state == INV_STATE_CONFIRMED && !call.connect_time) call.connect_time = Clock::now();
    push(CallEvent::Kind::State, call);
}

void CallEngine::end_call(CallRecord& call, int status) {
    if (call.state == INV_STATE_DISCONNECTED) return;
    stop_2xx(call);
    stop_media(call);
    call.end_time = Clock::now();
    set_state(call, INV_STATE_DISCONNECTED, status);
}

void CallEngine::release(CallId id, unsigned generation) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find(id);
    if (call && call->generation == generation && call->state == INV_STATE_DISCONNECTED) {
        if (call->outgoing) {
            released_invites_.add(call->dialog.call_id, {call->dialog, std::move(call->answers)},
                                  std::chrono::steady_clock::now());
        }
        calls_[slot_of_call(id)].reset();
    }
}

Status CallEngine::respond(ServerTransaction transaction, const osip_message_t& request, int code,
                           const std::string& to_tag, const std::string& contact,
                           const std::string& sdp) {
    MessagePtr response =
        parse_message(write_response(request, code, status_text(code), to_tag, contact, sdp));
    // An answer whose text does not read back is replaced, so that the transaction still ends.
    if (!response) response.reset(build_response(&request, 500, to_tag));
    if (!response) return E_INVALID_ARG;
    return signalling_.send_response(transaction, std::move(response));
}

ClientCallback CallEngine::response_handler(
    const CallRecord& call, void (CallEngine::*handler)(CallRecord&, const ClientEvent&)) {
    const CallId id = call.id;
    const unsigned generation = call.generation;
    return [this, id, generation, handler](const ClientEvent& event) {
        CallRecord* target = find(id);
        if (!target || target->generation != generation) return;
        (this->*handler)(*target, event);
    };
}

bool CallEngine::check_remote_cseq(CallRecord& call, ServerTransaction transaction,
                                   const osip_message_t& request) {
    const long long cseq = cseq_of(request);
    if (call.dialog.remote_cseq >= 0 && cseq <= call.dialog.remote_cseq) {
        respond(transaction, request, 500);
        return false;
    }
    call.dialog.remote_cseq = cseq;
    return true;
}

Status CallEngine::hangup(CallId id, unsigned code) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find(id);
    if (!call || call->state == INV_STATE_DISCONNECTED) return E_INVALID_OP;
    if (code != 0 && (code < 300 || code > 699)) return E_INVALID_ARG;
    if (call->outgoing && call->state < INV_STATE_CONNECTING) {
        // A CANCEL may only follow a provisional response; until then it waits.
        call->invite.cancel_requested = true;
        if (call->invite.provisional_received) send_cancel(*call);
        return SUCCESS;
    }
    if (!call->outgoing && !call->final_sent) {
        const int refusal = code != 0 ? static_cast<int>(code) : 603;
        respond(call->invite_transaction, *call->invite_request, refusal, call->dialog.local_tag);
        call->final_sent = true;
        end_call(*call, refusal);
        return SUCCESS;
    }
    send_bye(*call);
    end_call(*call, call->last_status);
    return SUCCESS;
}

void CallEngine::hangup_all() {
    for (const auto& call : calls_) {
        if (call) hangup(call->id, 0);
    }
}

Status CallEngine::dial_dtmf(CallId id, const std::string& digits) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find(id);
    if (!call || call->state == INV_STATE_DISCONNECTED) return E_INVALID_OP;
    if (digits.empty()) return E_INVALID_ARG;
    std::vector<uint8_t> events;
    for (char digit : digits) {
        const int event = media::dtmf_event_of_digit(digit);
        if (event < 0) return E_INVALID_DTMF;
        events.push_back(static_cast<uint8_t>(event));
    }
    if (!call->media.stream) return E_INVALID_OP;
    return media_.send_dtmf(id, events);
}

Status CallEngine::get_info(CallId id, CallInfo* info) const {
    const CallRecord* call = find(id);
    if (!call || !info) return E_INVALID_ARG;
    *info = info_of(*call);
    return SUCCESS;
}

CallInfo CallEngine::info_of(const CallRecord& call) const {
    const Clock::time_point until = call.end_time.value_or(Clock::now());
    CallInfo info;
    info.id = call.id;
    info.acc_id = call.acc;
    info.state = call.state;
    info.state_text = state_name(call.state);
    info.last_status = call.last_status;
    info.last_status_text = call.last_status_text;
    info.local_info = call.dialog.local_party;
    info.local_contact = "<" + call.dialog.local_contact + ">";
    info.remote_info = call.dialog.remote_party;
    info.remote_contact = call.remote_contact;
    info.media_status = call.media.status;
    if (call.media.stream) info.codec = call.media.stream->codec.encoding;
    info.conf_slot = call.media.conf_slot;
    info.connect_duration = call.connect_time ? whole_seconds(until - *call.connect_time) : 0;
    info.total_duration = whole_seconds(until - call.start_time);
    return info;
}

Status CallEngine::set_user_data(CallId id, void* user_data) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find(id);
    if (!call) return E_INVALID_ARG;
    call->user_data = user_data;
    return SUCCESS;
}

void* CallEngine::get_user_data(CallId id) const {
    const CallRecord* call = find(id);
    return call ? call->user_data : nullptr;
}

bool CallEngine::is_active(CallId id) const {
    const CallRecord* call = find(id);
    return call && call->state != INV_STATE_DISCONNECTED;
}

unsigned CallEngine::count() const {
    return static_cast<unsigned>(std::count_if(calls_.begin(), calls_.end(), [](const auto& call) {
        return call && call->state != INV_STATE_DISCONNECTED;
    }));
}

bool CallEngine::awaiting_peers() const {
    return std::any_of(calls_.begin(), calls_.end(), [](const auto& call) {
        if (!call || call->state == INV_STATE_DISCONNECTED) return false;
        // A CANCEL cannot go out before a provisional response; such a call is not waited for.
        return !(call->invite.cancel_requested && !call->invite.provisional_received);
    });
}

void CallEngine::on_ack(const osip_message_t& request) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find_by_dialog(request);
    if (!call || !call->pending_ack.waiting || cseq_of(request) != call->pending_ack.cseq) return;
    stop_2xx(*call);
    if (call->state == INV_STATE_CONNECTING) set_state(*call, INV_STATE_CONFIRMED, 0);
}

void CallEngine::on_bye(ServerTransaction transaction, const osip_message_t& request) {
    assert(signalling_.on_owner_thread());
    CallRecord* call = find_by_dialog(request);
    if (!call) {
        respond(transaction, request, 481);
        return;
    }
    if (!check_remote_cseq(*call, transaction, request)) return;
    respond(transaction, request, 200);
    if (!call->outgoing && !call->final_sent) {
        respond(call->invite_transaction, *call->invite_request, 487, call->dialog.local_tag);
        call->final_sent = true;
    }
    end_call(*call, 200);
}

void CallEngine::on_cancel(ServerTransaction transaction, const osip_message_t& request) {
    assert(signalling_.on_owner_thread());
    const std::string branch = top_via_branch(request);
    const std::string call_id = call_id_of(request);
    for (auto& slot : calls_) {
        CallRecord* call = slot.get();
        if (!call || call->outgoing || !call->invite_request) continue;
        if (top_via_branch(*call->invite_request) != branch ||
            call_id_of(*call->invite_request) != call_id) {
            continue;
        }
        respond(transaction, request, 200, call->dialog.local_tag);
        if (!call->final_sent) {
            respond(call->invite_transaction, *call->invite_request, 487, call->dialog.local_tag);
            call->final_sent = true;
            end_call(*call, 487);
        }
        return;
    }
    respond(transaction, request, 481);
}

void CallEngine::on_stray_response(const osip_message_t& response) {
    assert(signalling_.on_owner_thread());
    if (response.status_code < 200 || response.status_code >= 300) return;
    if (cseq_method_of(response) != "INVITE") return;
    const std::string call_id = call_id_of(response);
    const std::string local_tag = header_tag(response.from);
    for (auto& slot : calls_) {
        CallRecord* call = slot.get();
        if (!call || call_id != call->dialog.call_id || local_tag != call->dialog.local_tag) continue;
        answer_repeated_2xx(call->dialog, call->answers, call->outgoing, response);
        return;
    }
    if (const std::string* ack_text = late_acks_.find(call_id, cseq_of(response))) {
        send_ack_text(*ack_text);
        return;
    }
    ReleasedInvite* released = released_invites_.find(call_id, std::chrono::steady_clock::now());
    if (released && local_tag == released->dialog.local_tag) {
        answer_repeated_2xx(released->dialog, released->answers, true, response);
    }
}

}  // namespace sua::sip
