#include "sua/media/rtp_transport.h"

namespace sua::media {
namespace {

constexpr unsigned kHighestRtpPort = 65534;
constexpr unsigned kEphemeralAttempts = 64;

bool bind_pair(const std::string& addr, unsigned rtp_port, RtpTransport* pair) {
    return pair->rtp.bind(addr, rtp_port) == SUCCESS && pair->rtcp.bind(addr, rtp_port + 1) == SUCCESS;
}

// Lets the system pick an even port with a free neighbour.
bool bind_ephemeral_pair(const std::string& addr, RtpTransport* pair) {
    for (unsigned attempt = 0; attempt < kEphemeralAttempts; ++attempt) {
        UdpSocket probe;
        if (probe.bind(addr, 0) != SUCCESS) return false;
        unsigned port = probe.local_port() & ~1u;
        probe.close();
        if (port != 0 && bind_pair(addr, port, pair)) return true;
    }
    return false;
}

}  // namespace

Status bind_rtp_transports(const std::string& addr, unsigned first_port, unsigned count,
                           std::vector<std::unique_ptr<RtpTransport>>* transports) {
    unsigned port = (first_port + 1) & ~1u;
    while (transports->size() < count) {
        auto pair = std::make_unique<RtpTransport>();
        bool bound;
        if (first_port == 0) {
            bound = bind_ephemeral_pair(addr, pair.get());
            if (!bound) return E_ADDR_IN_USE;
        } else {
            if (port > kHighestRtpPort - 1) return E_ADDR_IN_USE;
            bound = bind_pair(addr, port, pair.get());
            port += 2;
        }
        if (bound) transports->push_back(std::move(pair));
    }
    return SUCCESS;
}

}  // namespace sua::media
