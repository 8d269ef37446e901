// cipher-relay LISTEN_PORT PEER_PORT [PEER_HOST]
// Listens on 127.0.0.1:LISTEN_PORT (0: any free port) and prints "ready <port>" once bound.
// What the phone sends there is deciphered and forwarded to the peer (sipp); what the peer
// sends back is forwarded to the phone plainly. Stops on SIGINT or SIGTERM.
#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "relay.h"
#include "sipstack/crypto/sipcpe_crypto.h"

namespace {

volatile bool g_stop = false;

void request_stop(int) { g_stop = true; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LISTEN_PORT PEER_PORT [PEER_HOST]\n", argv[0]);
        return 2;
    }
    sipcpe_crypto_init("./sipcpe_crypto.conf");

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[2])));
    if (inet_pton(AF_INET, argc > 3 ? argv[3] : "127.0.0.1", &peer.sin_addr) != 1) {
        std::fprintf(stderr, "bad peer address\n");
        return 2;
    }
    korvan::relay::CipherRelay relay;
    if (!relay.open(static_cast<unsigned>(std::atoi(argv[1])), peer)) {
        std::perror("bind");
        return 1;
    }
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
    std::printf("ready %u\n", relay.port());
    std::fflush(stdout);
    relay.run(g_stop);
    return 0;
}
