/*
 * Wraps a non-blocking UDP descriptor that has a single owner: moves hand the descriptor over and
 * leave the source at -1, so only one object closes it. make_socket_address parses numeric IPv4,
 * then IPv6, literals without any name lookup. bind picks the socket family from the parsed
 * address.
 */
#include "sua/media/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sua::media {

std::optional<SocketAddress> make_socket_address(const std::string& addr, unsigned port) {
    // Ports above 65535 are rejected before any parsing.
    if (port > 65535) return std::nullopt;
    SocketAddress result;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&result.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&result.storage);
    if (inet_pton(AF_INET, addr.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        result.length = sizeof(sockaddr_in);
        return result;
    }
    if (inet_pton(AF_INET6, addr.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        result.length = sizeof(sockaddr_in6);
        return result;
    }
    return std::nullopt;
}

UdpSocket::~UdpSocket() { close(); }

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Status UdpSocket::bind(const std::string& addr, unsigned port) {
    close();
    // Rebinding closes any earlier descriptor first.
    auto local = make_socket_address(addr.empty() ? "0.0.0.0" : addr, port);
    if (!local) return E_INVALID_ARG;
    int fd = ::socket(local->storage.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return E_UNKNOWN;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local->storage), local->length) != 0) {
        // errno is saved before close can overwrite it.
        int error = errno;
        ::close(fd);
        return error == EADDRINUSE ? E_ADDR_IN_USE : E_UNKNOWN;
    }
    fd_ = fd;
    return SUCCESS;
}

void UdpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

unsigned UdpSocket::local_port() const {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // Returns 0 when the socket is closed or the query fails; any family other than IPv4 is read
    // as IPv6.
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
}

bool UdpSocket::send_to(const uint8_t* data, size_t len, const SocketAddress& to) const {
    // Fails when the socket is closed, the address is empty, or fewer bytes went out than asked.
    if (fd_ < 0 || to.length == 0) return false;
    return ::sendto(fd_, data, len, 0, reinterpret_cast<const sockaddr*>(&to.storage), to.length) ==
           static_cast<ssize_t>(len);
}

long UdpSocket::receive(uint8_t* buffer, size_t capacity) const {
    if (fd_ < 0) return -1;
    ssize_t got = ::recv(fd_, buffer, capacity, 0);
    // An empty datagram returns 0, while any failure, including nothing waiting on the
    // non-blocking socket, returns -1.
    return got < 0 ? -1 : static_cast<long>(got);
}

}  // namespace sua::media
