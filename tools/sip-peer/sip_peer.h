// A SIP peer for tests and benchmarks: a UDP socket on 127.0.0.1 that sends plain text and reads the
// engine's datagrams back deciphered. A peer on another loopback address (127.0.0.2) stands for a
// second host.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "sua/sip/cipher_attachment.h"
#include "tools/sip-peer/loopback_udp.h"

namespace sua::test {

class SipPeer {
public:
    explicit SipPeer(in_addr_t address = INADDR_LOOPBACK) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        port_ = bind_loopback_udp(fd_, address);
    }
    ~SipPeer() { close(fd_); }
    SipPeer(const SipPeer&) = delete;
    SipPeer& operator=(const SipPeer&) = delete;

    unsigned port() const { return port_; }

    void send(const std::string& bytes, unsigned to_port) const {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        peer.sin_port = htons(static_cast<uint16_t>(to_port));
        sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    }

    // The next datagram as it arrived; empty after the wait.
    std::string receive_raw(std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) const {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return "";
        char buffer[4096];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
    }

    // The next datagram that is not a keep-alive, deciphered.
    std::string receive(std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) const {
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            std::string datagram = receive_raw(left);
            if (datagram.empty()) return "";
            if (datagram == "\r\n") continue;
            datagram.push_back('\0');
            const size_t length = sip::cipher_decrypt_if_marked(datagram.data(), datagram.size() - 1);
            return datagram.substr(0, length);
        }
    }

private:
    int fd_ = -1;
    unsigned port_ = 0;
};

// The value of the first header `name` ("Via", "CSeq", ...) in message text.
inline std::string header_value(const std::string& message, const std::string& name) {
    const std::string key = "\r\n" + name + ":";
    const size_t at = message.find(key);
    if (at == std::string::npos) return "";
    size_t start = at + key.size();
    while (start < message.size() && message[start] == ' ') ++start;
    return message.substr(start, message.find("\r\n", start) - start);
}

// The text with the first `from` replaced by `to`.
inline std::string edited(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A registrar's answer to request text, with no body.
inline std::string registrar_reply(const std::string& request, int code, const std::string& reason,
                                   const std::string& extra_headers = "") {
    return "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n" +
           "Via: " + header_value(request, "Via") + "\r\n" +
           "From: " + header_value(request, "From") + "\r\n" +
           "To: " + header_value(request, "To") + ";tag=registrar\r\n" +
           "Call-ID: " + header_value(request, "Call-ID") + "\r\n" +
           "CSeq: " + header_value(request, "CSeq") + "\r\n" + extra_headers +
           "Content-Length: 0\r\n\r\n";
}

inline int status_code(const std::string& response) {
    if (response.rfind("SIP/2.0 ", 0) != 0) return 0;
    return std::atoi(response.c_str() + 8);
}

}  // namespace sua::test
