// Installs the call layer on the endpoint: request handlers for INVITE, ACK, BYE and CANCEL,
// the 2xx retransmissions, the SDP of the OPTIONS answer, DTMF reports and the shutdown step.
#pragma once

#include "sua/sip/endpoint.h"
#include "sua/sua.h"

namespace sua::sip {

void install_calls(Endpoint& endpoint, const Config& config);

// Inside a call callback: sets the state, status and media status of the information to
// what they were when the reported event happened.
void show_as_reported(CallId call, CallInfo* info);

}  // namespace sua::sip
