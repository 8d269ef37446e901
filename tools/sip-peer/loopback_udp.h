// UDP sockets on 127.0.0.1 at ports the system picks.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace sua::test {

// Binds the socket to 127.0.0.1 (or another loopback address, in host order) on a free port and
// returns that port; 0 when the bind failed.
inline unsigned bind_loopback_udp(int fd, in_addr_t address = INADDR_LOOPBACK) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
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

// Whether some socket of this machine's network namespace is bound to the UDP port on
// 127.0.0.1, as the kernel lists them; looking does not touch the port.
inline bool udp_port_taken(unsigned port) {
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X ", port);
    std::ifstream sockets("/proc/net/udp");
    std::string line;
    while (std::getline(sockets, line)) {
        if (line.find(wanted) != std::string::npos) return true;
    }
    return false;
}

// Waits until a helper program has bound the UDP port on 127.0.0.1; false when none did within
// the limit.
inline bool wait_until_udp_port_taken(unsigned port, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!udp_port_taken(port)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace sua::test
