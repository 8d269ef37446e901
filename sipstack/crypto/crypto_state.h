// Module-wide state of the signalling cipher, shared by the table, the loader and the framing.
#pragma once

#include "sipstack/crypto/sipcpe_crypto.h"

namespace sipcpe_crypto_internal {

struct CryptoState {
    SecurityEntry security_table[SIPCPE_CRYPTO_TABLE_SIZE];
    int security_entry_count;
    char packet_marker[SIPCPE_CRYPTO_MARKER_SIZE];
    int marker_len;
    CipherDescriptor cipher_c0;
    CipherDescriptor cipher_c1;
};

// Static storage; nothing in it is ever freed.
CryptoState& crypto_state();

}  // namespace sipcpe_crypto_internal
