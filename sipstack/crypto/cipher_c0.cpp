// Cipher c0: a 32-bit XOR whose key is a hexadecimal number text.
#include <cstdio>
#include <cstring>

#include "sipstack/crypto/sipcpe_crypto.h"

namespace {

constexpr int kGroup = 4;

// The key's bytes K0..K3 (most significant first) in the order a group's bytes take them:
// K2 K3 K0 K1. Read from the text at every call; a text without a number gives 0.
uint32_t group_pattern(const char* key) {
    unsigned int value = 0;
    std::sscanf(key, "%8x", &value);
    const unsigned char in_group_order[kGroup] = {
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value),
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16)};
    uint32_t pattern = 0;
    std::memcpy(&pattern, in_group_order, kGroup);
    return pattern;
}

// XORs the whole groups of src into dst (which may be src); a tail shorter than a group is
// copied unchanged. Two groups at a time go through a 64-bit word.
void xor_groups(char* dst, const char* src, int32_t len, const char* key) {
    const uint32_t pattern = group_pattern(key);
    const uint64_t pattern_pair = (uint64_t{pattern} << 32) | pattern;
    int32_t i = 0;
    for (; i + 2 * kGroup <= len; i += 2 * kGroup) {
        uint64_t pair;
        std::memcpy(&pair, src + i, sizeof pair);
        pair ^= pattern_pair;
        std::memcpy(dst + i, &pair, sizeof pair);
    }
    if (i + kGroup <= len) {
        uint32_t group;
        std::memcpy(&group, src + i, kGroup);
        group ^= pattern;
        std::memcpy(dst + i, &group, kGroup);
        i += kGroup;
    }
    if (dst != src) std::memcpy(dst + i, src + i, len - i);
}

}  // namespace

int xor32_crypt_inplace(char* data, int32_t* len, const char* key) {
    if (!data || !len || !key || *len < 0) return -1;
    xor_groups(data, data, *len, key);
    return 0;
}

int xor32_crypt_copy(char* dst, int32_t* dst_len, const char* src, int32_t src_len,
                     const char* key) {
    if (!dst || !dst_len || !src || !key || src_len < 0) return -1;
    xor_groups(dst, src, src_len, key);
    *dst_len = src_len;
    return 0;
}
