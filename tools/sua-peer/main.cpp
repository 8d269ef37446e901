// A small SIP peer on the engine, for tests that need a second engine (one per process).
#include <iostream>
#include <string>

#include "tools/sua-peer/peer_options.h"
#include "tools/sua-peer/peer_session.h"

int main(int argc, char** argv) {
    auto options = sua_peer::parse_options(argc, argv);
    if (!options) return 2;
    sua_peer::PeerSession session(*options);
    if (!session.start()) {
        std::cerr << "sua-peer: the engine did not start\n";
        session.stop();
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line) && session.run_command(line)) {
    }
    session.stop();
    return 0;
}
