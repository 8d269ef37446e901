// The UDP socket of the SIP transport.
#pragma once

#include <netinet/in.h>

#include <string>

#include "sua/sua.h"

namespace sua::sip {

struct Peer {
    std::string host;  // numeric address
    unsigned port = 0;
};

class UdpTransport {
public:
    UdpTransport() = default;
    UdpTransport(const UdpTransport&) = delete;
    UdpTransport& operator=(const UdpTransport&) = delete;
    ~UdpTransport();

    // E_ADDR_IN_USE when the port is taken.
    Status open(const std::string& bound_addr, unsigned port);
    void close();
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    unsigned port() const { return port_; }

    // Sends one datagram to a numeric address; E_NOT_FOUND for anything else.
    Status send_to(const std::string& address, unsigned port, const char* data, size_t length);
    // Reads one datagram without blocking; returns its length, or -1 when none is waiting.
    long receive(char* buffer, size_t capacity, Peer* from);
    // The local address the system would use to reach a numeric address (for Via and
    // Contact); for anything else the address of the first interface.
    std::string local_address_towards(const std::string& address, unsigned port) const;

private:
    int fd_ = -1;
    unsigned port_ = 0;
    std::string bound_addr_;
};

}  // namespace sua::sip
