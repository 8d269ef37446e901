#include <algorithm>
#include <cstring>

#include "sipstack/media/red.h"

namespace sipstack {
namespace {

// F=1 with block type 18; offset 160 and length 20; F=0 with primary type 18.
constexpr uint8_t kHeader[kRedHeaderBytes] = {0x80 | kRedInnerPayloadType, 0x02, 0x80, 0x14,
                                              kRedInnerPayloadType};

void remember_payload(RedSender& sender, const uint8_t* payload, size_t len) {
    std::memset(sender.saved_payload, 0, sizeof sender.saved_payload);
    // A payload longer than the store keeps its start; only the first 20 bytes are ever sent.
    size_t kept = std::min(len, kRedSavedBytes);
    std::memcpy(sender.saved_payload, payload, kept);
    sender.saved_len = kept;
}

}  // namespace

size_t red_pack(RedSender& sender, uint8_t* payload, size_t encoded_len) {
    if (encoded_len == 0) {
        std::memset(sender.saved_payload, 0, sizeof sender.saved_payload);
        sender.saved_len = 0;
        return 0;
    }
    std::memset(sender.block, 0, sizeof sender.block);
    std::memcpy(sender.block, sender.saved_payload, sender.saved_len);
    remember_payload(sender, payload, encoded_len);
    std::memmove(payload + kRedOverhead, payload, encoded_len);
    std::memcpy(payload, kHeader, kRedHeaderBytes);
    std::memcpy(payload + kRedHeaderBytes, sender.block, kRedBlockBytes);
    return encoded_len + kRedOverhead;
}

}  // namespace sipstack
