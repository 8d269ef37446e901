// A SIP peer scripted message by message, for tests and benchmarks that check what the engine sends.
#pragma once

#include <string>
#include <vector>

#include "tools/sip-peer/sip_peer.h"

namespace sua::test {

inline constexpr const char kPeerTag[] = "peer7a";

// Every line of the message whose header name is `name`.
inline std::vector<std::string> header_lines(const std::string& message, const std::string& name) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < message.size()) {
        size_t end = message.find("\r\n", start);
        if (end == std::string::npos || end == start) break;
        const std::string line = message.substr(start, end - start);
        if (line.rfind(name + ":", 0) == 0) lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

inline std::string body_of(const std::string& message) {
    const size_t at = message.find("\r\n\r\n");
    return at == std::string::npos ? "" : message.substr(at + 4);
}

inline std::string with_body(const std::string& head, const std::string& sdp) {
    std::string out = head;
    if (!sdp.empty()) out += "Content-Type: application/sdp\r\n";
    out += "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
    return out;
}

inline std::string peer_sdp(unsigned rtp_port, const std::string& formats,
                            const std::string& extra = "") {
    return "v=0\r\no=- 7 7 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=audio " + std::to_string(rtp_port) + " RTP/AVP " + formats + "\r\n"
           "a=rtpmap:101 telephone-event/8000\r\n" + extra;
}

// The peer's response to a request of the engine; a To tag is added when missing.
inline std::string respond(const std::string& request, int code, const std::string& reason,
                           unsigned peer_port, const std::string& extra = "",
                           const std::string& sdp = "") {
    std::string head = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
    for (const auto& via : header_lines(request, "Via")) head += via + "\r\n";
    head += "From: " + header_value(request, "From") + "\r\n";
    std::string to = header_value(request, "To");
    if (to.find(";tag=") == std::string::npos && code > 100) to += std::string(";tag=") + kPeerTag;
    head += "To: " + to + "\r\n";
    head += "Call-ID: " + header_value(request, "Call-ID") + "\r\n";
    head += "CSeq: " + header_value(request, "CSeq") + "\r\n";
    head += "Contact: <sip:200@127.0.0.1:" + std::to_string(peer_port) + ">\r\n";
    head += extra;
    return with_body(head, sdp);
}

// A request of the peer inside the dialog that `invite` (the engine's INVITE) or `response`
// (the engine's answer to the peer's INVITE) set up.
struct PeerDialog {
    std::string call_id;
    std::string peer_party;    // with the peer's tag
    std::string engine_party;  // with the engine's tag
    std::string engine_uri;    // Request-URI of the peer's requests
    unsigned peer_port = 0;
    int cseq = 1;

    std::string request(const std::string& method, const std::string& branch,
                        const std::string& sdp = "", int cseq_number = 0) {
        const int number = cseq_number != 0 ? cseq_number : ++cseq;
        std::string head = method + " " + engine_uri + " SIP/2.0\r\n";
        head += "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer_port) + ";branch=z9hG4bK" +
                branch + "\r\n";
        head += "Max-Forwards: 70\r\n";
        head += "From: " + peer_party + "\r\nTo: " + engine_party + "\r\n";
        head += "Call-ID: " + call_id + "\r\nCSeq: " + std::to_string(number) + " " + method +
                "\r\n";
        head += "Contact: <sip:200@127.0.0.1:" + std::to_string(peer_port) + ">\r\n";
        return with_body(head, sdp);
    }
};

// Receives until a message starting with `start` arrives; empty after the wait.
inline std::string receive_starting(const SipPeer& peer, const std::string& start,
                                    std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        const std::string message = peer.receive(left);
        if (message.empty()) return "";
        if (message.rfind(start, 0) == 0) return message;
    }
}

}  // namespace sua::test
