// Installs the call layer on the endpoint: request handlers for INVITE, ACK, BYE and CANCEL,
// the 2xx retransmissions, the SDP of the OPTIONS answer, DTMF reports and the shutdown step.
#pragma once

#include "sua/sip/endpoint.h"
#include "sua/sua.h"

namespace sua::sip {

void install_calls(Endpoint& endpoint, const Config& config);

}  // namespace sua::sip
