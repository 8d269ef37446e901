// The module-wide state of the signalling cipher and its one-time initialisation.
#include "sipstack/crypto/crypto_state.h"

#include <cstring>

namespace sipcpe_crypto_internal {
namespace {

constexpr CryptoState kInitialState = {.security_table = {},
                                       .security_entry_count = 1,
                                       .packet_marker = {},
                                       .marker_len = 0,
                                       .cipher_c0 = {},
                                       .cipher_c1 = {}};

CryptoState g_state = kInitialState;

void fill_descriptor(CipherDescriptor& descriptor, const char* name,
                     sipcpe_crypto_inplace_fn encrypt_inplace,
                     sipcpe_crypto_inplace_fn decrypt_inplace, sipcpe_crypto_copy_fn encrypt_copy,
                     sipcpe_crypto_copy_fn decrypt_copy) {
    std::memset(descriptor.name, 0, sizeof descriptor.name);
    std::strncpy(descriptor.name, name, sizeof descriptor.name - 1);
    descriptor.encrypt_inplace = encrypt_inplace;
    descriptor.decrypt_inplace = decrypt_inplace;
    descriptor.encrypt_copy = encrypt_copy;
    descriptor.decrypt_copy = decrypt_copy;
}

}  // namespace

CryptoState& crypto_state() {
    return g_state;
}

}  // namespace sipcpe_crypto_internal

using sipcpe_crypto_internal::crypto_state;

int sipcpe_crypto_init(const char* filename) {
    sipcpe_crypto_set_marker(SIPCPE_CRYPTO_PACKET_MARKER);
    sipcpe_crypto_register_ciphers();
    sipcpe_crypto_preset_default();
    return sipcpe_crypto_load_config(filename);
}

int sipcpe_crypto_set_marker(const char* marker) {
    if (!marker) return -1;
    const size_t len = std::strlen(marker);
    if (len == 0 || len >= sizeof crypto_state().packet_marker) return -1;
    std::memcpy(crypto_state().packet_marker, marker, len + 1);
    crypto_state().marker_len = static_cast<int>(len);
    return 0;
}

void sipcpe_crypto_register_ciphers() {
    sipcpe_crypto_internal::fill_descriptor(crypto_state().cipher_c0, "c0", xor32_crypt_inplace,
                                            xor32_crypt_inplace, xor32_crypt_copy,
                                            xor32_crypt_copy);
    sipcpe_crypto_internal::fill_descriptor(
        crypto_state().cipher_c1, "c1", halfkey_xor_encrypt_inplace, halfkey_xor_decrypt_inplace,
        halfkey_xor_encrypt_copy, halfkey_xor_decrypt_copy);
}

void sipcpe_crypto_reset_for_tests() {
    crypto_state() = sipcpe_crypto_internal::kInitialState;
}
