#include "sua/media/rtcp_packet.h"

#include <algorithm>

namespace sua::media {
namespace {

constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kReceiverReport = 201;
constexpr uint8_t kSourceDescription = 202;
constexpr uint8_t kCnameItem = 1;
constexpr size_t kMaxCname = 255;

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Writes the common header; the length (in 32-bit words less one) is filled in by finish().
size_t begin_packet(std::vector<uint8_t>& out, uint8_t count, uint8_t type) {
    size_t start = out.size();
    out.push_back(static_cast<uint8_t>(0x80 | count));
    out.push_back(type);
    out.push_back(0);
    out.push_back(0);
    return start;
}

void finish_packet(std::vector<uint8_t>& out, size_t start) {
    while ((out.size() - start) % 4 != 0) out.push_back(0);
    size_t words = (out.size() - start) / 4 - 1;
    out[start + 2] = static_cast<uint8_t>(words >> 8);
    out[start + 3] = static_cast<uint8_t>(words);
}

}  // namespace

std::vector<uint8_t> build_rtcp_report(uint32_t ssrc, const RtcpSenderInfo* sender, const std::string& cname) {
    std::vector<uint8_t> out;
    size_t report = begin_packet(out, 0, sender ? kSenderReport : kReceiverReport);
    put32(out, ssrc);
    if (sender) {
        put32(out, static_cast<uint32_t>(sender->ntp_time >> 32));
        put32(out, static_cast<uint32_t>(sender->ntp_time));
        put32(out, sender->rtp_timestamp);
        put32(out, sender->packet_count);
        put32(out, sender->octet_count);
    }
    finish_packet(out, report);

    size_t description = begin_packet(out, 1, kSourceDescription);
    put32(out, ssrc);
    size_t length = std::min(cname.size(), kMaxCname);
    out.push_back(kCnameItem);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), cname.begin(), cname.begin() + static_cast<std::ptrdiff_t>(length));
    out.push_back(0);  // end of the item list; finish_packet pads to a word
    finish_packet(out, description);
    return out;
}

}  // namespace sua::media
