// Cipher c1: the two halves of the key text XORed together over each whole block of their length.
#include <cstring>

#include "sipstack/crypto/crypto_log.h"
#include "sipstack/crypto/crypto_state.h"

using sipcpe_crypto_internal::crypto_log;
using sipcpe_crypto_internal::log_masked_key;

namespace {

enum class Direction { encrypt, decrypt };

// Logs the key's halves, masked, and returns the sub-key length, or 0 for a key shorter than 2.
int32_t subkey_length(const char* key) {
    const size_t key_len = std::strlen(key);
    if (key_len < 2) {
        crypto_log("c1 key too short\n");
        return 0;
    }
    const int32_t half = static_cast<int32_t>(key_len / 2);
    crypto_log("key length is %d\n", static_cast<int>(key_len));
    crypto_log("subkey length is %d\n", half);
    log_masked_key("k1", key, static_cast<size_t>(half));
    log_masked_key("k2", key + half, static_cast<size_t>(half));
    return half;
}

// XORs one block with k1 ^ k2, eight bytes at a time where the block allows.
void xor_block(unsigned char* dst, const unsigned char* src, const unsigned char* k1,
               const unsigned char* k2, int32_t half) {
    int32_t j = 0;
    for (; j + 8 <= half; j += 8) {
        uint64_t data, a, b;
        std::memcpy(&data, src + j, 8);
        std::memcpy(&a, k1 + j, 8);
        std::memcpy(&b, k2 + j, 8);
        data ^= a ^ b;
        std::memcpy(dst + j, &data, 8);
    }
    for (; j < half; ++j) dst[j] = src[j] ^ k1[j] ^ k2[j];
}

// XORs each whole block of src into dst (which may be src); a shorter tail is copied unchanged.
void xor_blocks(unsigned char* dst, const unsigned char* src, int32_t len, const char* key,
                int32_t half) {
    const int32_t blocks = len / half;
    crypto_log("cycle number is %d\n", blocks);
    const auto* k1 = reinterpret_cast<const unsigned char*>(key);
    const auto* k2 = k1 + half;
    const int32_t whole = blocks * half;
    for (int32_t block = 0; block < whole; block += half) {
        xor_block(dst + block, src + block, k1, k2, half);
    }
    if (dst != src) std::memcpy(dst + whole, src + whole, len - whole);
}

// The data is shown as text: up to its first NUL or its length.
void log_result(const char* data, int32_t len, Direction direction, bool show_data) {
    const char* verb = direction == Direction::encrypt ? "encrypted" : "decrypted";
    if (show_data) crypto_log("%s data is %.*s\n", verb, len, data);
    crypto_log("%s data len is %d\n", verb, len);
}

int transform_inplace(char* data, int32_t* len, const char* key, Direction direction) {
    if (!data || !len || !key || *len < 0) return -1;
    const int32_t half = subkey_length(key);
    if (half == 0) return -1;
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    xor_blocks(bytes, bytes, *len, key, half);
    log_result(data, *len, direction, true);
    return 0;
}

int transform_copy(char* dst, int32_t* dst_len, const char* src, int32_t src_len, const char* key,
                   Direction direction) {
    if (!dst || !dst_len || !src || !key || src_len < 0) return -1;
    const int32_t half = subkey_length(key);
    if (half == 0) return -1;
    xor_blocks(reinterpret_cast<unsigned char*>(dst), reinterpret_cast<const unsigned char*>(src),
               src_len, key, half);
    *dst_len = src_len;
    log_result(dst, src_len, direction, direction == Direction::encrypt);
    return 0;
}

}  // namespace

int halfkey_xor_encrypt_inplace(char* data, int32_t* len, const char* key) {
    return transform_inplace(data, len, key, Direction::encrypt);
}

int halfkey_xor_decrypt_inplace(char* data, int32_t* len, const char* key) {
    return transform_inplace(data, len, key, Direction::decrypt);
}

int halfkey_xor_encrypt_copy(char* dst, int32_t* dst_len, const char* src, int32_t src_len,
                             const char* key) {
    return transform_copy(dst, dst_len, src, src_len, key, Direction::encrypt);
}

int halfkey_xor_decrypt_copy(char* dst, int32_t* dst_len, const char* src, int32_t src_len,
                             const char* key) {
    return transform_copy(dst, dst_len, src, src_len, key, Direction::decrypt);
}
