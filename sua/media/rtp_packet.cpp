#include "sua/media/rtp_packet.h"

namespace sua::media {
namespace {

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Offset of the payload after CSRCs and the header extension (its own 4-byte header
// included), or 0 when that runs past the end.
size_t payload_offset(const uint8_t* packet, size_t len) {
    size_t offset = kRtpHeaderBytes + 4u * (packet[0] & 0x0f);
    if (packet[0] & 0x10) {
        if (offset + 4 > len) return 0;
        offset += 4 + 4u * read16(packet + offset + 2);
    }
    return offset > len ? 0 : offset;
}

}  // namespace

Status decode_rtp(const uint8_t* packet, size_t len, RtpPacketView* view, int red_payload_type) {
    if (len < kRtpHeaderBytes) return E_RTP_INVALID_LENGTH;
    if ((packet[0] >> 6) != 2) return E_RTP_INVALID_VERSION;
    size_t offset = payload_offset(packet, len);
    if (offset == 0) return E_RTP_INVALID_LENGTH;
    size_t end = len;
    if (packet[0] & 0x20) {
        size_t padding = packet[len - 1];
        if (padding == 0 || padding > end - offset) return E_RTP_INVALID_LENGTH;
        end -= padding;
    }
    RtpPacketView result;
    result.header.marker = (packet[1] & 0x80) != 0;
    result.header.payload_type = packet[1] & 0x7f;
    result.header.sequence = read16(packet + 2);
    result.header.timestamp = read32(packet + 4);
    result.header.ssrc = read32(packet + 8);
    if (result.header.payload_type == red_payload_type) {
        sipstack::RedHeader red;
        if (!sipstack::red_decode_header(packet + offset, end - offset, &red)) return E_RTP_INVALID_LENGTH;
        result.red_ts_offset = red.ts_offset;
        result.red_block_len = red.block_len;
        offset += sipstack::kRedHeaderBytes + red.block_len;
    }
    result.payload = packet + offset;
    result.payload_len = end - offset;
    *view = result;
    return SUCCESS;
}

void encode_rtp_header(const RtpHeader& header, uint8_t* out) {
    out[0] = 0x80;
    out[1] = static_cast<uint8_t>((header.marker ? 0x80 : 0) | (header.payload_type & 0x7f));
    out[2] = static_cast<uint8_t>(header.sequence >> 8);
    out[3] = static_cast<uint8_t>(header.sequence);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<uint8_t>(header.timestamp >> (24 - 8 * i));
        out[8 + i] = static_cast<uint8_t>(header.ssrc >> (24 - 8 * i));
    }
}

}  // namespace sua::media
