// A non-blocking UDP socket and the socket addresses it sends to.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sua/sua.h"

namespace sua::media {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// An IPv4 or IPv6 literal and a port; nullopt for anything else.
std::optional<SocketAddress> make_socket_address(const std::string& addr, unsigned port);

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to addr:port (empty addr: any IPv4 address); E_ADDR_IN_USE when taken.
    Status bind(const std::string& addr, unsigned port);
    void close();
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    unsigned local_port() const;

    bool send_to(const uint8_t* data, size_t len, const SocketAddress& to) const;
    // Bytes received, or -1 when nothing is waiting.
    long receive(uint8_t* buffer, size_t capacity) const;

private:
    int fd_ = -1;
};

}  // namespace sua::media
