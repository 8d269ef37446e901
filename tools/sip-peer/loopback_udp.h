// UDP sockets on 127.0.0.1 at ports the system picks.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sua::test {

// Binds the socket to 127.0.0.1 on a free port and returns that port; 0 when the bind failed.
inline unsigned bind_loopback_udp(int fd) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return 0;
    socklen_t size = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

// A UDP port on 127.0.0.1 that nothing holds right now, for a helper program to bind.
inline unsigned free_udp_port() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const unsigned port = bind_loopback_udp(fd);
    close(fd);
    return port;
}

}  // namespace sua::test
