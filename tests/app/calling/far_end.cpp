#include "tests/app/calling/far_end.h"

#include <sstream>

#include "tools/sip-peer/scripted_peer.h"

using namespace sua::test;

namespace {

std::string MethodOf(const std::string& request) { return request.substr(0, request.find(' ')); }

// "1 INVITE" gives INVITE.
std::string CseqMethod(const std::string& message) {
    const std::string cseq = header_value(message, "CSeq");
    return cseq.substr(cseq.find(' ') + 1);
}

// The user part of the Request-URI.
std::string RequestUser(const std::string& request) {
    const size_t start = request.find("sip:") + 4;
    return request.substr(start, request.find('@', start) - start);
}

const char* ReasonOf(int code) {
    switch (code) {
        case 180: return "Ringing";
        case 183: return "Session Progress";
        case 200: return "OK";
        case 481: return "Call Does Not Exist";
        case 486: return "Busy Here";
        case 487: return "Request Terminated";
        default: return "Answer";
    }
}

}  // namespace

std::string FarEnd::PhoneUri() const { return "sip:100@127.0.0.1:" + std::to_string(phone_port_); }

// The phone sends its media here; nobody listens, which the phone must not mind.
std::string FarEnd::Sdp() const { return peer_sdp(port() + 2, "0 8 101"); }

std::string FarEnd::CallPhone(const std::string& user) {
    const std::string id = "far-" + std::to_string(++next_);
    const std::string me = std::to_string(port());
    FarCall call;
    call.call_id = id;
    call.number = user;
    call.far_party = "<sip:" + user + "@127.0.0.1:" + me + ">;tag=f" + std::to_string(next_);
    call.phone_party = "<" + PhoneUri() + ">";
    std::string head = "INVITE " + PhoneUri() + " SIP/2.0\r\n";
    head += "Via: SIP/2.0/UDP 127.0.0.1:" + me + ";rport;branch=z9hG4bK" + id + "\r\n";
    head += "Max-Forwards: 70\r\nFrom: " + call.far_party + "\r\nTo: " + call.phone_party + "\r\n";
    head += "Call-ID: " + id + "\r\nCSeq: 1 INVITE\r\n";
    head += "Contact: <sip:" + user + "@127.0.0.1:" + me + ">\r\n";
    call.invite = with_body(head, Sdp());
    call.awaiting_answer = true;
    calls_[id] = call;
    Send(call.invite);
    return id;
}

void FarEnd::Answer(FarCall& call, int code) {
    const bool with_media = code == 183 || code == 200;
    const std::string response = respond(call.invite, code, ReasonOf(code), port(), "", with_media ? Sdp() : "");
    call.far_party = header_value(response, "To");
    if (code < 200) {
        call.ringing = true;
    } else {
        call.final_code = code;
        call.awaiting_ack = true;
        call.ended = code >= 300;
        if (code == 200) last_ok_[call.call_id] = response;
    }
    Send(response);
}

void FarEnd::Bye(FarCall& call) {
    std::string head = "BYE " + PhoneUri() + " SIP/2.0\r\n";
    head += "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(port()) + ";branch=z9hG4bKbye" + std::to_string(++next_) + "\r\n";
    head += "Max-Forwards: 70\r\nFrom: " + call.far_party + "\r\nTo: " + call.phone_party + "\r\n";
    head += "Call-ID: " + call.call_id + "\r\nCSeq: " + std::to_string(++call.cseq) + " BYE\r\n";
    call.ended = true;
    ++call.pending_requests;
    Send(with_body(head, ""));
}

void FarEnd::Cancel(FarCall& call) {
    std::string head = call.invite.substr(0, call.invite.find("\r\nCSeq:") + 2);
    head.replace(0, std::string("INVITE").size(), "CANCEL");
    head += "CSeq: 1 CANCEL\r\n";
    ++call.pending_requests;
    Send(with_body(head, ""));
}

void FarEnd::RetransmitInvite(const FarCall& call) { Send(call.invite); }

void FarEnd::RetransmitOk(const FarCall& call) {
    const auto ok = last_ok_.find(call.call_id);
    if (ok != last_ok_.end()) Send(ok->second);
}

void FarEnd::SendAck(const FarCall& call, const std::string& response) {
    const bool success = status_code(response) < 300;
    // A 2xx is acknowledged end to end in a transaction of its own; a refusal in the INVITE's.
    const std::string branch = success ? "ack" + std::to_string(++next_) : call.call_id;
    std::string head = "ACK " + PhoneUri() + " SIP/2.0\r\n";
    head += "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(port()) + ";branch=z9hG4bK" + branch + "\r\n";
    head += "Max-Forwards: 70\r\nFrom: " + call.far_party + "\r\nTo: " + header_value(response, "To") + "\r\n";
    head += "Call-ID: " + call.call_id + "\r\nCSeq: 1 ACK\r\n";
    Send(with_body(head, ""));
}

void FarEnd::OnRequest(const std::string& request) {
    const std::string method = MethodOf(request);
    const std::string id = header_value(request, "Call-ID");
    auto found = calls_.find(id);
    if (method == "INVITE" && found == calls_.end()) {
        FarCall call;
        call.call_id = id;
        call.number = RequestUser(request);
        call.placed_by_phone = true;
        call.invite = request;
        call.phone_party = header_value(request, "From");
        calls_[id] = call;
        return;
    }
    if (found == calls_.end()) {
        if (method != "ACK") Send(respond(request, 481, ReasonOf(481), port()));
        return;
    }
    FarCall& call = found->second;
    if (method == "INVITE") {
        // A re-INVITE (hold or unhold) is taken; a repeat of the first INVITE is not new.
        if (header_value(request, "To").find(";tag=") == std::string::npos) return;
        const std::string ok = respond(request, 200, "OK", port(), "", Sdp());
        last_ok_[id] = ok;
        call.awaiting_ack = true;
        Send(ok);
    } else if (method == "ACK") {
        call.awaiting_ack = false;
        if (!call.ended && call.final_code == 200) call.confirmed = true;
    } else if (method == "BYE") {
        Send(respond(request, 200, "OK", port()));
        call.ended = true;
        // Our 2xx to a re-INVITE that crossed the BYE is never acknowledged.
        call.awaiting_ack = false;
    } else if (method == "CANCEL") {
        Send(respond(request, 200, "OK", port()));
        if (call.final_code == 0) {
            call.final_code = 487;
            call.awaiting_ack = true;
            call.ended = true;
            Send(respond(call.invite, 487, ReasonOf(487), port()));
        }
    }
}

void FarEnd::OnResponse(const std::string& response) {
    const std::string id = header_value(response, "Call-ID");
    if (id == barrier_id_) {
        barrier_answered_ = true;
        return;
    }
    auto found = calls_.find(id);
    if (found == calls_.end()) return;
    FarCall& call = found->second;
    if (CseqMethod(response) != "INVITE") {
        if (call.pending_requests > 0) --call.pending_requests;
        return;
    }
    const int code = status_code(response);
    if (code < 180) return;
    call.awaiting_answer = false;
    call.phone_party = header_value(response, "To");
    if (code < 200) {
        call.ringing = true;
        return;
    }
    SendAck(call, response);
    if (call.final_code != 0) return;
    call.final_code = code;
    if (code < 300)
        call.confirmed = !call.ended;
    else
        call.ended = true;
}

void FarEnd::Handle(const std::string& message) {
    if (message.rfind("SIP/2.0 ", 0) == 0)
        OnResponse(message);
    else
        OnRequest(message);
}

int FarEnd::Drain(int quiet_ms) {
    int handled = 0;
    for (std::string message; !(message = peer_.receive(std::chrono::milliseconds(quiet_ms))).empty(); ++handled)
        Handle(message);
    return handled;
}

bool FarEnd::Barrier(int* handled) {
    barrier_id_ = "barrier-" + std::to_string(++next_);
    barrier_answered_ = false;
    std::string head = "OPTIONS " + PhoneUri() + " SIP/2.0\r\n";
    head += "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(port()) + ";branch=z9hG4bK" + barrier_id_ + "\r\n";
    head += "Max-Forwards: 70\r\nFrom: <sip:probe@127.0.0.1>;tag=p\r\nTo: <" + PhoneUri() + ">\r\n";
    head += "Call-ID: " + barrier_id_ + "\r\nCSeq: 1 OPTIONS\r\n";
    Send(with_body(head, ""));
    *handled = 0;
    while (!barrier_answered_) {
        const std::string message = peer_.receive(std::chrono::milliseconds(3000));
        if (message.empty()) return false;
        Handle(message);
        if (!barrier_answered_) ++*handled;
    }
    return true;
}

bool FarEnd::Waiting() const {
    for (const auto& [id, call] : calls_)
        if (call.awaiting_answer || call.awaiting_ack || call.pending_requests > 0) return true;
    return false;
}

std::string FarEnd::Describe() const {
    std::ostringstream out;
    for (const auto& [id, call] : calls_) {
        out << id << " " << call.number << (call.placed_by_phone ? " out" : " in") << " ringing=" << call.ringing
            << " final=" << call.final_code << " confirmed=" << call.confirmed << " ended=" << call.ended
            << " awaiting_answer=" << call.awaiting_answer << " awaiting_ack=" << call.awaiting_ack
            << " pending=" << call.pending_requests << "\n";
    }
    return out.str();
}
