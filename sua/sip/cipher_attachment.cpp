#include "sua/sip/cipher_attachment.h"

#include <cstdint>

#include "sipstack/crypto/sipcpe_crypto.h"
#include "sua/log.h"

namespace sua::sip {
namespace {

constexpr const char kConfigFile[] = "./sipcpe_crypto.conf";
// Every message the phone sends uses the built-in entry.
constexpr int32_t kSendIndex = 0;

}  // namespace

int cipher_init() {
    sipcpe_crypto_set_log(log_vwrite);
    return sipcpe_crypto_init(kConfigFile);
}

size_t cipher_encrypt_in_place(char* buffer, size_t length) {
    int32_t packet_length = static_cast<int32_t>(length);
    sipcpe_crypto_encrypt(nullptr, nullptr, buffer, &packet_length, kSendIndex);
    return static_cast<size_t>(packet_length);
}

size_t cipher_decrypt_if_marked(char* buffer, size_t length) {
    if (!sipcpe_crypto_has_marker(buffer)) return length;
    // A packet that cannot be deciphered stays as it came and fails to parse.
    int32_t message_length = static_cast<int32_t>(length);
    sipcpe_crypto_decrypt(nullptr, nullptr, buffer, &message_length);
    return static_cast<size_t>(message_length);
}

}  // namespace sua::sip
