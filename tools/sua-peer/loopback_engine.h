// An engine on 127.0.0.1 with the null sound device, as the peers of tests and benchmarks run it.
#pragma once

#include "sua/sua.h"

namespace sua_peer {

// Creates, configures and starts the engine with `config`'s callbacks, logging nothing; SIP on
// `sip_port` (0: any free one), RTP from `rtp_port` up. False when any step fails.
bool start_loopback_engine(const sua::Config& config, unsigned sip_port, unsigned rtp_port);

}  // namespace sua_peer
