// Cipher c0: a 32-bit XOR whose key is a hexadecimal number text.
#include <cstdio>
#include <cstring>

#include "sipstack/crypto/sipcpe_crypto.h"

namespace {

constexpr int kGroup = 4;

// The key's bytes K0..K3 (most significant first) in the order the group's bytes take them:
// K2 K3 K0 K1. Read from the text at every call; a text without a number gives 0.
void group_pattern(const char* key, unsigned char pattern[kGroup]) {
    unsigned int value = 0;
    std::sscanf(key, "%8x", &value);
    const unsigned char k0 = static_cast<unsigned char>(value >> 24);
    const unsigned char k1 = static_cast<unsigned char>(value >> 16);
    const unsigned char k2 = static_cast<unsigned char>(value >> 8);
    const unsigned char k3 = static_cast<unsigned char>(value);
    pattern[0] = k2;
    pattern[1] = k3;
    pattern[2] = k0;
    pattern[3] = k1;
}

// XORs the whole groups of src into dst (which may be src); a tail shorter than a group is
// copied unchanged.
void xor_groups(unsigned char* dst, const unsigned char* src, int32_t len, const char* key) {
    unsigned char pattern[kGroup];
    group_pattern(key, pattern);
    const int32_t whole = len - len % kGroup;
    for (int32_t i = 0; i < whole; ++i) dst[i] = src[i] ^ pattern[i % kGroup];
    for (int32_t i = whole; i < len; ++i) dst[i] = src[i];
}

}  // namespace

int xor32_crypt_inplace(char* data, int32_t* len, const char* key) {
    if (!data || !len || !key || *len < 0) return -1;
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    xor_groups(bytes, bytes, *len, key);
    return 0;
}

int xor32_crypt_copy(char* dst, int32_t* dst_len, const char* src, int32_t src_len,
                     const char* key) {
    if (!dst || !dst_len || !src || !key || src_len < 0) return -1;
    xor_groups(reinterpret_cast<unsigned char*>(dst), reinterpret_cast<const unsigned char*>(src),
               src_len, key);
    *dst_len = src_len;
    return 0;
}
