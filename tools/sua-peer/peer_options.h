// Command-line options of the peer.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sua_peer {

struct PeerOptions {
    unsigned sip_port = 0;  // 0: any free port
    unsigned rtp_port = 40000;
    std::string user = "100";
    std::string password;           // digest credentials for any realm when set
    std::string registrar;          // "sip:host:port" to register with, empty: none
    unsigned auto_answer = 0;       // 0: wait for "answer"
    double tone_hz = 0;             // tone sent into every call, 0: none
    double detect_hz = 0;           // tone listened for on every call, 0: none
    std::vector<std::pair<std::string, int>> codec_priorities;
};

// nullopt (with a message on stderr) when the arguments do not parse.
std::optional<PeerOptions> parse_options(int argc, char** argv);

}  // namespace sua_peer
