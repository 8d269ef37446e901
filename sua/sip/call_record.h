// Everything the engine keeps about one call.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sua/sip/call_signalling.h"
#include "sua/sip/dialog.h"
#include "sua/sip/sdp_negotiation.h"
#include "sua/sua.h"

namespace sua::sip {

// The caller's side of the initial INVITE.
struct OutgoingInvite {
    std::string cancel_text;  // CANCEL matching the INVITE last sent
    bool provisional_received = false;  // a CANCEL may be sent from now on
    bool cancel_requested = false;
    bool cancel_sent = false;
    bool auth_tried = false;
};

// Our 2xx to an INVITE, repeated until the peer's ACK arrives.
struct PendingAck {
    bool waiting = false;
    std::string response_text;
    long long cseq = -1;
    TimerId timer = 0;
    unsigned interval_ms = 0;
    unsigned elapsed_ms = 0;
};

// A re-INVITE we sent and have no final answer to yet.
struct OutgoingReinvite {
    bool pending = false;
    bool hold_before = false;  // restored when the peer refuses
    bool auth_tried = false;
};

struct SessionMedia {
    uint64_t sdp_session_id = 0;
    uint64_t sdp_version = 0;
    bool local_hold = false;
    std::vector<SdpFormat> offered;  // codecs of our last offer
    std::optional<NegotiatedStream> stream;
    std::optional<OfferChoice> remote_offer;  // an incoming call's offer until it is answered
    std::string initial_answer;  // our answer to it, the same in 183 and 200
    CallMediaStatus status = CALL_MEDIA_NONE;
    ConfSlot conf_slot = INVALID_ID;
};

// A forking proxy may let several callees answer one INVITE; every answer but the one the call
// took is acknowledged and ended. So many of them are answered per INVITE, each with an ACK
// and a BYE; further ones are left unanswered, so that forged answers cannot aim the phone's
// requests at a third party or grow the table of them.
constexpr std::size_t kMaxForkedDialogs = 4;

// Our ACKs for the 2xx answers to an INVITE of ours, to meet their repetitions, which arrive
// outside the INVITE's transaction.
struct InviteAnswers {
    std::string ack_text;   // our ACK for the peer's last 2xx, empty while the call took none
    long long ack_cseq = -1;
    // The other callees' answers (a forking proxy): our ACK for each, by the answerer's To tag.
    std::map<std::string, std::string> forked_acks;
};

// A slot of the call table serves the next call as soon as its call is released, while the
// app may still hold reports of the call that had it. The id handed out adds the call's
// generation to the slot, so one id never names two calls (it comes round again only after
// some twenty million calls).
constexpr CallId kIdGenerations = INT32_MAX / static_cast<CallId>(MAX_CALLS_LIMIT);

inline CallId call_id_of_slot(CallId slot, unsigned generation) {
    return static_cast<CallId>((generation - 1) % kIdGenerations) * static_cast<CallId>(MAX_CALLS_LIMIT) + slot;
}

inline CallId slot_of_call(CallId id) { return id % static_cast<CallId>(MAX_CALLS_LIMIT); }

struct CallRecord {
    CallId id = INVALID_ID;
    unsigned generation = 0;
    AccId acc = INVALID_ID;
    bool outgoing = false;
    InvState state = INV_STATE_NULL;
    int last_status = 0;
    std::string last_status_text;
    Dialog dialog;
    std::string remote_contact;
    void* user_data = nullptr;

    OutgoingInvite invite;
    InviteAnswers answers;

    ServerTransaction invite_transaction = 0;  // an incoming call's INVITE
    MessagePtr invite_request;
    bool final_sent = false;
    PendingAck pending_ack;

    OutgoingReinvite reinvite;
    SessionMedia media;

    Clock::time_point start_time;
    std::optional<Clock::time_point> connect_time;
    std::optional<Clock::time_point> end_time;
};

}  // namespace sua::sip
