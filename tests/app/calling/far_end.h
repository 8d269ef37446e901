// The far side of the phone's calls for the stress test: one SIP party on 127.0.0.1 that
// calls the phone, answers the phone's calls and keeps every dialog in step, answering each
// request of the phone at once (BYE, CANCEL, re-INVITE) and acknowledging each final answer.
#pragma once

#include <map>
#include <string>

#include "tools/sip-peer/sip_peer.h"

struct FarCall {
    std::string call_id;
    std::string number;        // the number the phone dialled, or the caller's user
    bool placed_by_phone = false;
    std::string invite;        // the INVITE that began the call
    std::string phone_party;   // the phone's From or To, with its tag once known
    std::string far_party;     // ours, with our tag
    bool ringing = false;      // a provisional answer of 180 or more went either way
    int final_code = 0;        // the final answer to the INVITE
    bool confirmed = false;    // a 2xx was acknowledged
    bool ended = false;
    bool awaiting_answer = false;  // our INVITE waits for the phone's 180 or final answer
    bool awaiting_ack = false;     // our final answer waits for the phone's ACK
    int pending_requests = 0;      // our BYE or CANCEL without an answer yet
    int cseq = 1;
};

class FarEnd {
public:
    explicit FarEnd(unsigned phone_port) : phone_port_(phone_port) {}

    unsigned port() const { return peer_.port(); }
    std::map<std::string, FarCall>& calls() { return calls_; }

    // The far side calls the phone from a user of its own; returns the Call-ID.
    std::string CallPhone(const std::string& user);
    // Answers a call the phone placed (180, 183, 200 or a refusal).
    void Answer(FarCall& call, int code);
    void Bye(FarCall& call);
    void Cancel(FarCall& call);
    void RetransmitInvite(const FarCall& call);
    // Our last 2xx again, as if the phone's ACK had been lost.
    void RetransmitOk(const FarCall& call);

    // Handles what the phone sent until nothing came for `quiet_ms`; returns how many
    // messages came.
    int Drain(int quiet_ms);
    // Sends OPTIONS and handles everything before its answer: the phone's engine has then
    // taken in everything sent before. False when no answer came.
    bool Barrier(int* handled);
    // A request or answer of ours still waits for the phone.
    bool Waiting() const;
    std::string Describe() const;

private:
    void Handle(const std::string& message);
    void OnRequest(const std::string& request);
    void OnResponse(const std::string& response);
    void SendAck(const FarCall& call, const std::string& response);
    void Send(const std::string& message) const { peer_.send(message, phone_port_); }
    std::string PhoneUri() const;
    std::string Sdp() const;

    sua::test::SipPeer peer_;
    unsigned phone_port_;
    std::map<std::string, FarCall> calls_;
    std::map<std::string, std::string> last_ok_;  // our last 2xx per call, for retransmission
    int next_ = 0;
    std::string barrier_id_;
    bool barrier_answered_ = false;
};
