// A registrar on 127.0.0.1 for account tests: reads the phone's REGISTER requests and answers
// them with any status.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "tools/sip-peer/sip_peer.h"

class Registrar {
public:
    unsigned port() const { return peer_.port(); }
    std::string server() const { return "127.0.0.1:" + std::to_string(port()); }

    // The next REGISTER not read before; empty when none came within the wait. Retransmissions
    // are absorbed as a registrar's server transaction does: one already answered is answered
    // again, so a slow answer never passes for a new request.
    std::string NextRegister(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
    // Answers a request; a 200 grants the requested Contact for an hour.
    void Answer(const std::string& request, int code, unsigned to_port);

private:
    struct Answered {
        std::string response;
        unsigned to_port = 0;
    };

    sua::test::SipPeer peer_;
    // Every REGISTER read, by its top Via (which names its transaction), with the answer once given.
    std::map<std::string, Answered> transactions_;
};
