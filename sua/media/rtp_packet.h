// RTP fixed header (RFC 3550): decoding of received packets, including the RED block
// header of the stream's "red" payload type, and encoding of our own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sipstack/media/red.h"
#include "sua/sua.h"

namespace sua::media {

constexpr Status E_RTP_INVALID_VERSION = 220122;
constexpr Status E_RTP_INVALID_LENGTH = 220125;
constexpr size_t kRtpHeaderBytes = 12;

struct RtpHeader {
    bool marker = false;
    uint8_t payload_type = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
};

struct RtpPacketView {
    RtpHeader header;
    const uint8_t* payload = nullptr;  // the primary payload (after any RED block)
    size_t payload_len = 0;
    unsigned red_ts_offset = 0;  // set only for RED packets
    unsigned red_block_len = 0;  // 0 unless a RED packet carries a block
};

// Checks version, contributing sources, extension and padding against the length. A packet
// of `red_payload_type` (the number the stream negotiated for "red") has its block header read.
Status decode_rtp(const uint8_t* packet, size_t len, RtpPacketView* view,
                  int red_payload_type = sipstack::kRedPayloadType);

// Writes the 12-byte header (version 2, no CSRC, no extension) into `out`.
void encode_rtp_header(const RtpHeader& header, uint8_t* out);

}  // namespace sua::media
