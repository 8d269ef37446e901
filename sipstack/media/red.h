// The codec "red": G.729A frames at payload type 104 with one RFC 2198 redundant block
// carrying the first 20 bytes of the previous packet's payload.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sipstack {

inline constexpr int kRedPayloadType = 104;
inline constexpr const char kRedEncodingName[] = "red";
// Block and primary payload type written in every header: G.729.
inline constexpr uint8_t kRedInnerPayloadType = 18;
inline constexpr unsigned kRedTimestampOffset = 160;
inline constexpr size_t kRedBlockBytes = 20;
// Block header (4 bytes) plus primary header (1 byte).
inline constexpr size_t kRedHeaderBytes = 5;
// Bytes the packing adds in front of the encoded payload.
inline constexpr size_t kRedOverhead = kRedHeaderBytes + kRedBlockBytes;
inline constexpr size_t kRedSavedBytes = 128;

// Sender state of one stream; zero at creation.
struct RedSender {
    uint8_t saved_payload[kRedSavedBytes] = {};
    size_t saved_len = 0;
    uint8_t block[kRedSavedBytes] = {};
};

// Packs in place: `payload` holds `encoded_len` coded bytes and has room for
// encoded_len + kRedOverhead. Returns the packed length. An empty frame sends nothing
// and clears the saved payload, so the next block is all zeros.
size_t red_pack(RedSender& sender, uint8_t* payload, size_t encoded_len);

// What the RTP decoder reads from a RED payload.
struct RedHeader {
    unsigned ts_offset = 0;  // 14 bits
    unsigned block_len = 0;  // 10 bits
};

// Reads the block header at the start of a payload of `len` bytes. False when the
// headers or the block run past the payload's end.
bool red_decode_header(const uint8_t* payload, size_t len, RedHeader* header);

}  // namespace sipstack
