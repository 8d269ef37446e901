#include "sua/sip/cipher_attachment.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sua::sip {
namespace {

constexpr char kMarker[] = "c5a9e00d33";
constexpr size_t kMarkerLen = sizeof kMarker - 1;
constexpr size_t kHeaderLen = kMarkerLen + 4;
constexpr uint32_t kBuiltInKey = 0x4a7c1e9;

void xor32(char* data, size_t length) {
    const uint8_t k[4] = {uint8_t(kBuiltInKey >> 24), uint8_t(kBuiltInKey >> 16),
                          uint8_t(kBuiltInKey >> 8), uint8_t(kBuiltInKey)};
    const uint8_t order[4] = {k[2], k[3], k[0], k[1]};
    for (size_t i = 0; i + 4 <= length; i += 4)
        for (size_t j = 0; j < 4; ++j) data[i + j] = char(uint8_t(data[i + j]) ^ order[j]);
}

}  // namespace

int cipher_init() {
    FILE* file = std::fopen("./sipcpe_crypto.conf", "r");
    if (!file) return -1;
    std::fclose(file);
    return 0;
}

size_t cipher_encrypt_in_place(char* buffer, size_t length) {
    xor32(buffer, length);
    std::memmove(buffer + kHeaderLen, buffer, length);
    std::memcpy(buffer, kMarker, kMarkerLen);
    std::memset(buffer + kMarkerLen, 0, 4);
    buffer[length + kHeaderLen] = '\0';
    return length + kHeaderLen;
}

size_t cipher_decrypt_if_marked(char* buffer, size_t length) {
    if (length < kMarkerLen || std::strncmp(buffer, kMarker, kMarkerLen) != 0) return length;
    if (length < kHeaderLen) return length;
    const uint32_t index = (uint32_t(uint8_t(buffer[10])) << 24) | (uint32_t(uint8_t(buffer[11])) << 16) |
                           (uint32_t(uint8_t(buffer[12])) << 8) | uint32_t(uint8_t(buffer[13]));
    if (index != 0) return length;
    const size_t n = length - kHeaderLen;
    std::memmove(buffer, buffer + kHeaderLen, n);
    xor32(buffer, n);
    buffer[n] = '\0';
    return n;
}

}  // namespace sua::sip
