// RTP/RTCP socket pairs, one per possible call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sua/media/udp_socket.h"

namespace sua::media {

struct RtpTransport {
    UdpSocket rtp;
    UdpSocket rtcp;  // on the port after rtp's
};

// Binds `count` pairs from first_port upwards, RTP on even ports, skipping pairs that cannot
// be bound. first_port 0 takes free pairs the system picks. E_ADDR_IN_USE when not all fit.
Status bind_rtp_transports(const std::string& addr, unsigned first_port, unsigned count,
                           std::vector<std::unique_ptr<RtpTransport>>* transports);

}  // namespace sua::media
