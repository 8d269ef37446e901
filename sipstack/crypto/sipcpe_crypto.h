// The signalling cipher: a table of security indexes naming a cipher and a key, the packet
// framing that puts a clear marker and the big-endian index in front of every enciphered SIP
// message, and the two XOR ciphers c0 and c1.
//
// Every function returns 0 on success and -1 on failure unless noted. The module state is
// filled once by sipcpe_crypto_init() before any transport exists and only read afterwards,
// so the framing and the ciphers may be called from any thread at once.
#pragma once

#include <cstdarg>
#include <cstdint>

inline constexpr int SIPCPE_CRYPTO_TABLE_SIZE = 10;
inline constexpr int SIPCPE_CRYPTO_NAME_SIZE = 128;
inline constexpr int SIPCPE_CRYPTO_KEY_SIZE = 128;
inline constexpr int SIPCPE_CRYPTO_MARKER_SIZE = 40;
inline constexpr const char SIPCPE_CRYPTO_PACKET_MARKER[] = "c5a9e00d33";
// Marker plus the 4-byte security index.
inline constexpr int SIPCPE_CRYPTO_HEADER_LEN = 14;
inline constexpr const char SIPCPE_CRYPTO_CONFIG_FILE[] = "./sipcpe_crypto.conf";

// A cipher transforms data with a key text; enciphering and deciphering are the same XOR.
using sipcpe_crypto_inplace_fn = int (*)(char* data, int32_t* len, const char* key);
using sipcpe_crypto_copy_fn = int (*)(char* dst, int32_t* dst_len, const char* src, int32_t src_len,
                                      const char* key);

struct CipherDescriptor {
    char name[SIPCPE_CRYPTO_NAME_SIZE];
    sipcpe_crypto_inplace_fn encrypt_inplace;
    sipcpe_crypto_inplace_fn decrypt_inplace;
    sipcpe_crypto_copy_fn encrypt_copy;
    sipcpe_crypto_copy_fn decrypt_copy;
};

struct SecurityEntry {
    int32_t security_index;          // 0 for the built-in entry, >= 1 from the file
    const CipherDescriptor* cipher;  // none in an empty slot
    char keyvalue[SIPCPE_CRYPTO_KEY_SIZE];
};

// --- Log ---------------------------------------------------------------------------------

// Where the module's lines go (level 3, sender "korvan crypto"): the engine that uses the cipher
// hands in its log, so the cipher depends on nothing above it. Until then lines are dropped.
using sipcpe_crypto_log_fn = void (*)(int level, const char* sender, const char* format,
                                      va_list args);
void sipcpe_crypto_set_log(sipcpe_crypto_log_fn log);

// --- Table and configuration -------------------------------------------------------------

// Sets the marker, registers the ciphers, presets slot 0, then loads the file: the load's result.
int sipcpe_crypto_init(const char* filename);
// -1 when no marker is given, it is empty, or it does not fit its field.
int sipcpe_crypto_set_marker(const char* marker);
void sipcpe_crypto_register_ciphers();
// Slot 0: security index 0, cipher c0, the built-in key.
int sipcpe_crypto_preset_default();
// 0 once the file was read to its end, whatever its lines held; -1 without a name or file.
int sipcpe_crypto_load_config(const char* filename);
// Checks one entry and stores it in the next free slot.
int sipcpe_crypto_add_entry(int32_t security_index, const char* cipher_token, const char* key);
// The token's leading decimal number (0 when it has none); -1 without a token.
int sipcpe_crypto_cipher_number(const char* cipher_token);
// On a hit points *entry at the table slot; on a miss leaves *entry untouched.
int sipcpe_crypto_find(int32_t security_index, const SecurityEntry** entry);

// --- Framing -----------------------------------------------------------------------------

// Room is counted for the 14-byte header of the standard marker; a marker of another length
// grows or shrinks it alike.
// Without dst: src holds *src_len message bytes and has room for *src_len + 15; it then holds
// the packet and a NUL, and *src_len grows by 14. With dst (room for *src_len + 15): dst gets
// the packet and a NUL, *dst_len its length; src is not changed.
int sipcpe_crypto_encrypt(char* dst, int32_t* dst_len, char* src, int32_t* src_len,
                          int32_t security_index);
// Without dst: src holds a packet of *src_len bytes; it then holds the message and a NUL, and
// *src_len shrinks by 14. With dst (room for *src_len - 13): dst gets the message and a NUL,
// *dst_len its length. A packet whose index has no entry is left as it was.
int sipcpe_crypto_decrypt(char* dst, int32_t* dst_len, char* src, int32_t* src_len);
// True when buf begins with the marker; the comparison stops at a NUL in buf.
bool sipcpe_crypto_has_marker(const char* buf);

// --- Ciphers -----------------------------------------------------------------------------

// c0: each whole group of 4 bytes is XORed with the key's bytes 2, 3, 0, 1 (most significant
// first); the key text is read as "%8x". A tail of 1 to 3 bytes stays clear.
int xor32_crypt_inplace(char* data, int32_t* len, const char* key);
int xor32_crypt_copy(char* dst, int32_t* dst_len, const char* src, int32_t src_len,
                     const char* key);

// c1: the key text's two halves k1, k2 (an odd last character unused) are XORed over each whole
// block of their length. A shorter tail stays clear. Keys shorter than 2 are refused.
int halfkey_xor_encrypt_inplace(char* data, int32_t* len, const char* key);
int halfkey_xor_decrypt_inplace(char* data, int32_t* len, const char* key);
int halfkey_xor_encrypt_copy(char* dst, int32_t* dst_len, const char* src, int32_t src_len,
                             const char* key);
int halfkey_xor_decrypt_copy(char* dst, int32_t* dst_len, const char* src, int32_t src_len,
                             const char* key);

// --- Test hook ---------------------------------------------------------------------------

// Returns the module to its state at program start (empty table, no marker, no ciphers).
// For tests only: the phone initialises the module once and never resets it.
void sipcpe_crypto_reset_for_tests();
