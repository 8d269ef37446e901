#include "relay.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "sipstack/crypto/sipcpe_crypto.h"

namespace korvan::relay {
namespace {

bool same_address(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

}  // namespace

bool CipherRelay::open(unsigned listen_port, const sockaddr_in& peer) {
    peer_ = peer;
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(static_cast<uint16_t>(listen_port));
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
    socklen_t size = sizeof local;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
    return true;
}

bool CipherRelay::forward(std::string& datagram, const sockaddr_in& from, sockaddr_in* to) {
    if (same_address(from, peer_)) {
        if (!phone_known_) return false;
        *to = phone_;
        return true;
    }
    phone_ = from;
    phone_known_ = true;
    *to = peer_;
    std::vector<char> buffer(datagram.begin(), datagram.end());
    buffer.push_back('\0');
    if (!sipcpe_crypto_has_marker(buffer.data())) return true;
    int32_t length = static_cast<int32_t>(datagram.size());
    if (sipcpe_crypto_decrypt(nullptr, nullptr, buffer.data(), &length) != 0) return false;
    datagram.assign(buffer.data(), static_cast<size_t>(length));
    return true;
}

void CipherRelay::run(const volatile bool& stop) {
    std::vector<char> buffer(65536);
    while (!stop) {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t got = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got <= 0) continue;
        std::string datagram(buffer.data(), static_cast<size_t>(got));
        sockaddr_in to{};
        if (!forward(datagram, from, &to)) continue;
        sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
}

}  // namespace korvan::relay
