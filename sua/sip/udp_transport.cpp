#include "sua/sip/udp_transport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sua::sip {

namespace {

bool socket_address(const std::string& address, unsigned port, sockaddr_in* out) {
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

// The address of the first interface that is up and not the loopback, else the loopback.
std::string first_interface_address() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return "127.0.0.1";
    std::string address = "127.0.0.1";
    for (const ifaddrs* at = interfaces; at; at = at->ifa_next) {
        if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET) continue;
        if (!(at->ifa_flags & IFF_UP) || (at->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr, text, sizeof text);
        address = text;
        break;
    }
    freeifaddrs(interfaces);
    return address;
}

}  // namespace

UdpTransport::~UdpTransport() { close(); }

Status UdpTransport::open(const std::string& bound_addr, unsigned port) {
    if (fd_ >= 0) return E_INVALID_OP;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (!bound_addr.empty() && inet_pton(AF_INET, bound_addr.c_str(), &local.sin_addr) != 1)
        return E_INVALID_ARG;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return E_UNKNOWN;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EADDRINUSE ? E_ADDR_IN_USE : E_UNKNOWN;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    socklen_t size = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
    fd_ = fd;
    port_ = ntohs(local.sin_port);
    bound_addr_ = bound_addr;
    return SUCCESS;
}

void UdpTransport::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

Status UdpTransport::send_to(const std::string& address, unsigned port, const char* data,
                             size_t length) {
    if (fd_ < 0) return E_INVALID_OP;
    sockaddr_in peer{};
    if (!socket_address(address, port, &peer)) return E_NOT_FOUND;
    const ssize_t sent = sendto(fd_, data, length, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    return sent == static_cast<ssize_t>(length) ? SUCCESS : E_UNKNOWN;
}

long UdpTransport::receive(char* buffer, size_t capacity, Peer* from) {
    if (fd_ < 0) return -1;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const ssize_t got = recvfrom(fd_, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&peer), &size);
    if (got < 0) return -1;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    from->host = text;
    from->port = ntohs(peer.sin_port);
    return got;
}

std::string UdpTransport::local_address_towards(const std::string& address, unsigned port) const {
    if (!bound_addr_.empty() && bound_addr_ != "0.0.0.0") return bound_addr_;
    sockaddr_in peer{};
    if (!socket_address(address, port, &peer)) return first_interface_address();
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return "127.0.0.1";
    sockaddr_in local{};
    socklen_t size = sizeof local;
    std::string own = "127.0.0.1";
    if (connect(probe, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&local), &size) == 0) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
        own = text;
    }
    ::close(probe);
    return own;
}

}  // namespace sua::sip
