// Sits between the phone and a peer that speaks plain SIP: datagrams from the phone are
// deciphered and forwarded to the peer; datagrams from the peer go to the phone as they are.
#pragma once

#include <netinet/in.h>

#include <string>

namespace korvan::relay {

class CipherRelay {
public:
    // Binds 127.0.0.1:listen_port (0: any free port). False when that fails.
    bool open(unsigned listen_port, const sockaddr_in& peer);
    unsigned port() const { return port_; }
    // Forwards datagrams until `stop` reads true (checked at least every 100 ms).
    void run(const volatile bool& stop);

private:
    // One datagram from `from`: where it goes and what it becomes; false to drop it.
    bool forward(std::string& datagram, const sockaddr_in& from, sockaddr_in* to);

    int fd_ = -1;
    unsigned port_ = 0;
    sockaddr_in peer_{};
    sockaddr_in phone_{};
    bool phone_known_ = false;
};

}  // namespace korvan::relay
