// A registrar on 127.0.0.1 for account tests: reads the phone's REGISTER requests and answers
// them with any status.
#pragma once

#include <chrono>
#include <string>

#include "tests/sip/sip_peer.h"

class Registrar {
public:
    unsigned port() const { return peer_.port(); }
    std::string server() const { return "127.0.0.1:" + std::to_string(port()); }

    // The next REGISTER; empty when none came within the wait.
    std::string NextRegister(std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) const;
    // Answers a request; a 200 grants the requested Contact for an hour.
    void Answer(const std::string& request, int code, unsigned to_port) const;

private:
    sua::test::SipPeer peer_;
};
