// INVITE sessions: the calls of the engine, their dialogs, offers and answers, and the
// requests of the peer that belong to them. Every method runs on the SIP worker; callbacks
// leave through the event queue.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sua/sip/call_event_queue.h"
#include "sua/sip/call_media.h"
#include "sua/sip/call_record.h"
#include "sua/sip/call_signalling.h"
#include "sua/sip/late_acks.h"
#include "sua/sip/repeat_window.h"

namespace sua::sip {

// "CONFIRMED", "DISCONNCTD", ... as call information shows a state.
const char* state_name(InvState state);

class CallEngine {
public:
    CallEngine(CallSignalling& signalling, CallMedia& media, CallEventQueue& events,
               unsigned max_calls);

    Status make_call(AccId acc, const std::string& destination, void* user_data, CallId* id);
    Status answer(CallId call, unsigned code);
    Status hangup(CallId call, unsigned code);
    void hangup_all();
    Status set_hold(CallId call);
    Status reinvite(CallId call, bool unhold);
    Status dial_dtmf(CallId call, const std::string& digits);
    Status get_info(CallId call, CallInfo* info) const;
    Status set_user_data(CallId call, void* user_data);
    void* get_user_data(CallId call) const;
    bool is_active(CallId call) const;
    unsigned count() const;
    // True while an ended call still waits for the peer (a CANCEL or BYE under way).
    bool awaiting_peers() const;
    // Our full offer on the first transport, the body of the answer to OPTIONS.
    std::string capabilities(const std::string& contact) { return offer_for_refusal(0, contact); }
    // Frees an ended call once its last report was delivered.
    void release(CallId call, unsigned generation);

    // Requests and responses of the peer.
    void on_invite(ServerTransaction transaction, const osip_message_t& request);
    void on_ack(const osip_message_t& request);
    void on_bye(ServerTransaction transaction, const osip_message_t& request);
    void on_cancel(ServerTransaction transaction, const osip_message_t& request);
    // A 2xx to an INVITE that no transaction took (a retransmission).
    void on_stray_response(const osip_message_t& response);
    // Whether a request belongs to the dialog of a call.
    bool has_dialog(const osip_message_t& request) { return find_by_dialog(request) != nullptr; }

private:
    // call_engine.cpp
    CallRecord* find(CallId call);
    const CallRecord* find(CallId call) const;
    CallRecord* find_by_dialog(const osip_message_t& request);
    std::optional<CallId> free_slot() const;
    CallInfo info_of(const CallRecord& call) const;
    CallRecord& create_record(CallId id, AccId acc, bool outgoing);
    void set_state(CallRecord& call, InvState state, int status);
    void push(CallEvent::Kind kind, const CallRecord& call);
    void end_call(CallRecord& call, int status);
    // Not SUCCESS when the answer could not be sent as built (the transaction then ended).
    Status respond(ServerTransaction transaction, const osip_message_t& request, int code,
                   const std::string& to_tag = {}, const std::string& contact = {},
                   const std::string& sdp = {});
    ClientCallback response_handler(const CallRecord& call,
                                    void (CallEngine::*handler)(CallRecord&, const ClientEvent&));
    bool check_remote_cseq(CallRecord& call, ServerTransaction transaction,
                           const osip_message_t& request);

    // call_media_session.cpp
    std::string local_offer(CallRecord& call, MediaDirection direction);
    std::string local_answer(CallRecord& call, const OfferChoice& choice);
    std::string offer_for_refusal(CallId slot, const std::string& contact);
    void start_media(CallRecord& call, const NegotiatedStream& stream);
    void stop_media(CallRecord& call);
    bool take_answer(CallRecord& call, const osip_message_t& response);

    // invite_client.cpp
    Status send_invite(CallRecord& call, const std::string& sdp,
                       const osip_message_t* challenge);
    void on_invite_response(CallRecord& call, const ClientEvent& event);
    void on_invite_answered(CallRecord& call, const osip_message_t& response);
    void send_cancel(CallRecord& call);
    void send_ack(CallRecord& call, const osip_message_t& response);
    // Acknowledges a 2xx within the dialog; the ACK's text, for repeating it.
    std::string acknowledge(const Dialog& dialog, const osip_message_t& response);
    // Sends an ACK from its text, kept to answer repeated 2xx.
    void send_ack_text(const std::string& ack_text);
    void answer_repeated_2xx(const Dialog& dialog, InviteAnswers& answers, bool outgoing,
                             const osip_message_t& response);
    void end_forked_dialog(const Dialog& dialog, InviteAnswers& answers,
                           const osip_message_t& response);

    // invite_server.cpp
    void refuse_extensions(ServerTransaction transaction, const osip_message_t& request,
                           const std::vector<std::string>& unsupported);
    void on_new_invite(ServerTransaction transaction, const osip_message_t& request);
    const std::string& initial_answer(CallRecord& call);
    // Not SUCCESS when the 2xx could not be sent; nothing is repeated then.
    Status send_final_2xx(CallRecord& call, ServerTransaction transaction,
                          const osip_message_t& request, const std::string& sdp);
    void retransmit_2xx(CallId id, unsigned generation);
    void stop_2xx(CallRecord& call);

    // call_dialog_requests.cpp
    Status send_reinvite(CallRecord& call, const osip_message_t* challenge);
    ClientCallback reinvite_response_handler(const CallRecord& call);
    void on_reinvite_response(CallRecord& call, const ClientEvent& event);
    void on_reinvite(CallRecord& call, ServerTransaction transaction,
                     const osip_message_t& request);
    void send_bye(CallRecord& call);

    CallSignalling& signalling_;
    CallMedia& media_;
    CallEventQueue& events_;
    unsigned max_calls_;
    unsigned next_generation_ = 1;
    std::array<std::unique_ptr<CallRecord>, MAX_CALLS_LIMIT> calls_;
    LateAcks late_acks_;
    // Outgoing calls released lately, for answers to their INVITE that come after them.
    struct ReleasedInvite {
        Dialog dialog;
        InviteAnswers answers;
    };
    RepeatWindow<std::string, ReleasedInvite> released_invites_;  // by Call-ID
};

}  // namespace sua::sip
