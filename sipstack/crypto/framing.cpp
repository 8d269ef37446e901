// Packet framing: clear marker, big-endian security index, then the enciphered message.
#include <cstring>
#include <limits>

#include "sipstack/crypto/crypto_log.h"
#include "sipstack/crypto/crypto_state.h"

using sipcpe_crypto_internal::crypto_state;
using sipcpe_crypto_internal::crypto_log;

namespace {

constexpr int kIndexLen = 4;

int header_len() {
    return crypto_state().marker_len + kIndexLen;
}

void write_header(char* packet, int32_t security_index) {
    const int marker_len = crypto_state().marker_len;
    std::memcpy(packet, crypto_state().packet_marker, marker_len);
    const auto index = static_cast<uint32_t>(security_index);
    auto* index_bytes = reinterpret_cast<unsigned char*>(packet + marker_len);
    index_bytes[0] = static_cast<unsigned char>(index >> 24);
    index_bytes[1] = static_cast<unsigned char>(index >> 16);
    index_bytes[2] = static_cast<unsigned char>(index >> 8);
    index_bytes[3] = static_cast<unsigned char>(index);
}

int32_t read_index(const char* packet) {
    const auto* index_bytes =
        reinterpret_cast<const unsigned char*>(packet + crypto_state().marker_len);
    const uint32_t index = (uint32_t{index_bytes[0]} << 24) | (uint32_t{index_bytes[1]} << 16) |
                           (uint32_t{index_bytes[2]} << 8) | uint32_t{index_bytes[3]};
    return static_cast<int32_t>(index);
}

// An entry is usable once the ciphers are registered; before init slot 0 has none.
const CipherDescriptor* usable_cipher(const SecurityEntry* entry) {
    const CipherDescriptor* cipher = entry->cipher;
    if (!cipher || !cipher->encrypt_inplace || !cipher->decrypt_inplace || !cipher->encrypt_copy ||
        !cipher->decrypt_copy)
        return nullptr;
    return cipher;
}

int encrypt_inplace(const SecurityEntry& entry, char* buffer, int32_t* len) {
    const int32_t message_len = *len;
    if (entry.cipher->encrypt_inplace(buffer, len, entry.keyvalue) != 0) return -1;
    std::memmove(buffer + header_len(), buffer, message_len);
    *len = message_len + header_len();
    buffer[*len] = '\0';
    write_header(buffer, entry.security_index);
    return 0;
}

int encrypt_copy(const SecurityEntry& entry, char* dst, int32_t* dst_len, const char* src,
                 int32_t src_len) {
    if (entry.cipher->encrypt_copy(dst + header_len(), dst_len, src, src_len, entry.keyvalue) != 0)
        return -1;
    write_header(dst, entry.security_index);
    *dst_len += header_len();
    dst[*dst_len] = '\0';
    return 0;
}

int decrypt_inplace(const SecurityEntry& entry, char* buffer, int32_t* len) {
    int32_t message_len = *len - header_len();
    if (entry.cipher->decrypt_inplace(buffer + header_len(), &message_len, entry.keyvalue) != 0)
        return -1;
    std::memmove(buffer, buffer + header_len(), message_len);
    buffer[message_len] = '\0';
    *len = message_len;
    return 0;
}

int decrypt_copy(const SecurityEntry& entry, char* dst, int32_t* dst_len, const char* src,
                 int32_t src_len) {
    const char* enciphered = src + header_len();
    const int32_t message_len = src_len - header_len();
    if (entry.cipher->decrypt_copy(dst, dst_len, enciphered, message_len, entry.keyvalue) != 0)
        return -1;
    dst[*dst_len] = '\0';
    return 0;
}

}  // namespace

int sipcpe_crypto_encrypt(char* dst, int32_t* dst_len, char* src, int32_t* src_len,
                          int32_t security_index) {
    if (!src || !src_len || *src_len < 0) return -1;
    if (dst && !dst_len) return -1;
    if (crypto_state().marker_len == 0) return -1;
    // Room for the header and the closing NUL must be countable.
    if (*src_len > std::numeric_limits<int32_t>::max() - header_len() - 1) return -1;
    const SecurityEntry* entry = nullptr;
    if (sipcpe_crypto_find(security_index, &entry) != 0 || !usable_cipher(entry)) return -1;
    crypto_log("security_index is %d\n", security_index);
    if (!dst) return encrypt_inplace(*entry, src, src_len);
    return encrypt_copy(*entry, dst, dst_len, src, *src_len);
}

int sipcpe_crypto_decrypt(char* dst, int32_t* dst_len, char* src, int32_t* src_len) {
    if (!src || !src_len) return -1;
    if (dst && !dst_len) return -1;
    if (crypto_state().marker_len == 0 || *src_len < header_len()) return -1;
    const int32_t security_index = read_index(src);
    const SecurityEntry* entry = nullptr;
    const int found = sipcpe_crypto_find(security_index, &entry);
    crypto_log("decrypted security_index is %d\n", security_index);
    if (found != 0 || !usable_cipher(entry)) return -1;
    if (!dst) return decrypt_inplace(*entry, src, src_len);
    return decrypt_copy(*entry, dst, dst_len, src, *src_len);
}

bool sipcpe_crypto_has_marker(const char* buf) {
    const int marker_len = crypto_state().marker_len;
    if (!buf || marker_len == 0) return false;
    return std::strncmp(buf, crypto_state().packet_marker, marker_len) == 0;
}
