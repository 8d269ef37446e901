// The RTCP report a stream sends every few seconds (RFC 3550): a sender report while it
// sends, an empty receiver report otherwise, each followed by an SDES with its CNAME.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sua::media {

struct RtcpSenderInfo {
    uint64_t ntp_time = 0;  // seconds since 1900 in the high 32 bits, fraction in the low
    uint32_t rtp_timestamp = 0;
    uint32_t packet_count = 0;
    uint32_t octet_count = 0;
};

// sender == nullptr makes a receiver report without report blocks.
std::vector<uint8_t> build_rtcp_report(uint32_t ssrc, const RtcpSenderInfo* sender, const std::string& cname);

}  // namespace sua::media
