// The security table: which security index uses which cipher with which key.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sipstack/crypto/crypto_log.h"
#include "sipstack/crypto/crypto_state.h"

#ifndef KORVAN_CIPHER_BUILTIN_KEY
#error "KORVAN_CIPHER_BUILTIN_KEY must name the key text of the built-in entry"
#endif

using sipcpe_crypto_internal::crypto_state;
using sipcpe_crypto_internal::CryptoState;
using sipcpe_crypto_internal::crypto_log;
using sipcpe_crypto_internal::log_masked_key;

namespace {

constexpr int kC1KeyMin = 2;
constexpr int kC1KeyMax = 32;

static_assert(sizeof KORVAN_CIPHER_BUILTIN_KEY <= SIPCPE_CRYPTO_KEY_SIZE);

bool index_in_table(int32_t security_index) {
    for (const SecurityEntry& entry : crypto_state().security_table) {
        if (entry.security_index == security_index) return true;
    }
    return false;
}

// Mirrors the check of the c1 ciphers; the loader keeps keys to 99 characters anyway.
bool c1_key_length_ok(const char* key) {
    const size_t len = std::strlen(key);
    return len >= kC1KeyMin && len <= kC1KeyMax;
}

// The caller has checked that the key fits the field and a slot is free.
void store_entry(int32_t security_index, const CipherDescriptor* cipher, const char* key) {
    CryptoState& state = crypto_state();
    SecurityEntry& slot = state.security_table[state.security_entry_count];
    slot.security_index = security_index;
    slot.cipher = cipher;
    std::memset(slot.keyvalue, 0, sizeof slot.keyvalue);
    std::memcpy(slot.keyvalue, key, std::strlen(key));
    ++state.security_entry_count;
}

void log_stored_entry(int32_t security_index, int cipher_number, const char* key,
                      unsigned int c0_value) {
    crypto_log("security_index is %d\n", security_index);
    if (cipher_number == 1) {
        crypto_log("ciphername is c1\n");
        log_masked_key("keyvalue", key, std::strlen(key));
    } else {
        crypto_log("ciphername is c0\n");
        char c0_text[16];
        std::snprintf(c0_text, sizeof c0_text, "%x", c0_value);
        log_masked_key("keyvalue", c0_text, std::strlen(c0_text));
    }
}

}  // namespace

int sipcpe_crypto_preset_default() {
    SecurityEntry& slot = crypto_state().security_table[0];
    slot.security_index = 0;
    slot.cipher = &crypto_state().cipher_c0;
    std::memset(slot.keyvalue, 0, sizeof slot.keyvalue);
    std::memcpy(slot.keyvalue, KORVAN_CIPHER_BUILTIN_KEY, sizeof KORVAN_CIPHER_BUILTIN_KEY);
    return 0;
}

int sipcpe_crypto_cipher_number(const char* cipher_token) {
    if (!cipher_token) return -1;
    // Read like atoi, but a number beyond int saturates instead of wrapping onto 0 or 1.
    const long number = std::strtol(cipher_token, nullptr, 10);
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return static_cast<int>(number);
}

int sipcpe_crypto_add_entry(int32_t security_index, const char* cipher_token, const char* key) {
    if (security_index < 1) {
        crypto_log("security_index must greater than 0...\n");
        return -1;
    }
    if (!cipher_token) {
        crypto_log("ciphername NULL err...\n");
        return -1;
    }
    if (!key) {
        crypto_log("key NULL err...\n");
        return -1;
    }
    if (index_in_table(security_index)) {
        crypto_log("The security index %d has existed...\n",
                       security_index);
        return -1;
    }
    const int cipher_number = sipcpe_crypto_cipher_number(cipher_token);
    if (cipher_number != 0 && cipher_number != 1) {
        crypto_log("unsupport cipher number %d\n", cipher_number);
        return -1;
    }
    if (cipher_number == 1 && !c1_key_length_ok(key)) {
        crypto_log("the length of c1 key must be >= 2 and <=32\n");
        return -1;
    }
    unsigned int c0_value = 0;
    if (cipher_number == 0 && std::sscanf(key, "%8x", &c0_value) != 1) {
        crypto_log("c0 key must be hex numbers\n");
        return -1;
    }
    if (std::strlen(key) >= SIPCPE_CRYPTO_KEY_SIZE) {
        crypto_log("key longer than %d characters\n",
                       SIPCPE_CRYPTO_KEY_SIZE - 1);
        return -1;
    }
    if (crypto_state().security_entry_count >= SIPCPE_CRYPTO_TABLE_SIZE) {
        crypto_log("security table is full\n");
        return -1;
    }
    const CipherDescriptor* cipher =
        cipher_number == 1 ? &crypto_state().cipher_c1 : &crypto_state().cipher_c0;
    store_entry(security_index, cipher, key);
    log_stored_entry(security_index, cipher_number, key, c0_value);
    return 0;
}

int sipcpe_crypto_find(int32_t security_index, const SecurityEntry** entry) {
    for (const SecurityEntry& slot : crypto_state().security_table) {
        if (slot.security_index != security_index) continue;
        crypto_log("get encryption by security index %d\n",
                       security_index);
        if (entry) *entry = &slot;
        return 0;
    }
    return -1;
}
