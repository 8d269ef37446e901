#include <string>
#include <vector>

#include "crypto_fixture.h"

namespace {

using Ciphers = CryptoTest;
using Bytes = std::vector<unsigned char>;

// Applying a cipher to zero bytes shows the key stream it XORs in.
Bytes key_stream(sipcpe_crypto_inplace_fn cipher, const char* key, int32_t len) {
    std::string data(len, '\0');
    int32_t data_len = len;
    EXPECT_EQ(cipher(data.data(), &data_len, key), 0);
    EXPECT_EQ(data_len, len);
    return Bytes(data.begin(), data.end());
}

struct StreamCase {
    const char* key;
    int32_t len;
    Bytes stream;
};

TEST_F(Ciphers, C0XorsWholeGroupsWithKeyBytesTwoThreeZeroOne) {
    const StreamCase cases[] = {
        {"4a7c1e9", 6, {0xc1, 0xe9, 0x04, 0xa7, 0, 0}},
        {"12345678",
         13,
         {0x56, 0x78, 0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0}},
        {"123456789", 4, {0x56, 0x78, 0x12, 0x34}},  // only eight digits count
        {"0x1f", 4, {0x00, 0x1f, 0x00, 0x00}},
        {"-1", 5, {0xff, 0xff, 0xff, 0xff, 0}},
        {"1a2bzz", 4, {0x1a, 0x2b, 0x00, 0x00}},
        {"0", 8, Bytes(8, 0)},         // a zero key changes nothing
        {"zz", 4, Bytes(4, 0)},        // no number reads as zero
        {"ffffffff", 3, Bytes(3, 0)},  // shorter than a group
        {"ffffffff", 0, Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " len " + std::to_string(c.len));
        EXPECT_EQ(key_stream(xor32_crypt_inplace, c.key, c.len), c.stream);
    }
    EXPECT_TRUE(log_texts.empty());
}

TEST_F(Ciphers, C1XorsBothKeyHalvesOverWholeBlocks) {
    const StreamCase cases[] = {
        {"abcXYZ", 7, {0x39, 0x3b, 0x39, 0x39, 0x3b, 0x39, 0}},
        {"abcXYZq", 7, {0x39, 0x3b, 0x39, 0x39, 0x3b, 0x39, 0}},  // odd last character unused
        {"ab", 3, {0x03, 0x03, 0x03}},
        {"0123456789ABCDEFGHIJ", 21, {0x71, 0x73, 0x71, 0x77, 0x71, 0x73, 0x71,
                                      0x7f, 0x71, 0x73, 0x71, 0x73, 0x71, 0x77,
                                      0x71, 0x73, 0x71, 0x7f, 0x71, 0x73, 0}},
        {"abcabc", 9, Bytes(9, 0)},  // equal halves change nothing
        {"abcXYZ", 2, Bytes(2, 0)},  // shorter than a block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " len " + std::to_string(c.len));
        EXPECT_EQ(key_stream(halfkey_xor_encrypt_inplace, c.key, c.len), c.stream);
        EXPECT_EQ(key_stream(halfkey_xor_decrypt_inplace, c.key, c.len), c.stream);
    }
}

TEST_F(Ciphers, CopyingFormsMatchInPlaceAndCopyTheTail) {
    const struct {
        sipcpe_crypto_inplace_fn inplace;
        sipcpe_crypto_copy_fn copy;
        const char* key;
    } ciphers[] = {
        {xor32_crypt_inplace, xor32_crypt_copy, "4a7c1e9"},
        {halfkey_xor_encrypt_inplace, halfkey_xor_encrypt_copy, "abcdeXYZW"},
        {halfkey_xor_decrypt_inplace, halfkey_xor_decrypt_copy, "abcdeXYZW"},
    };
    const std::string message = "REGISTER sip:pbx SIP/2.0";  // 24 bytes: tails of 0 and 4
    for (const auto& c : ciphers) {
        SCOPED_TRACE(c.key);
        for (int32_t len : {23, 24}) {
            std::string in_place = message.substr(0, len);
            int32_t in_place_len = len;
            ASSERT_EQ(c.inplace(in_place.data(), &in_place_len, c.key), 0);
            std::string copied(len, '?');
            int32_t copied_len = -1;
            ASSERT_EQ(c.copy(copied.data(), &copied_len, message.data(), len, c.key), 0);
            EXPECT_EQ(copied_len, len);
            EXPECT_EQ(copied, in_place);
        }
    }
}

TEST_F(Ciphers, C1LogsItsKeyHalvesMaskedAndTheData) {
    std::string data = "SIP/2.0";
    int32_t len = 7;
    ASSERT_EQ(halfkey_xor_encrypt_inplace(data.data(), &len, "abcXYZ"), 0);
    std::vector<std::string> expected = {
        "key length is 6",
        "subkey length is 3",
        "k1 is a... (3 characters)",
        "k2 is X... (3 characters)",
        "cycle number is 2",
        "encrypted data is jri\x16\t\x17"
        "0",
        "encrypted data len is 7",
    };
    EXPECT_EQ(log_texts, expected);

    log_texts.clear();
    ASSERT_EQ(halfkey_xor_decrypt_inplace(data.data(), &len, "abcXYZ"), 0);
    EXPECT_EQ(log_texts.at(5), "decrypted data is SIP/2.0");
    EXPECT_EQ(log_texts.at(6), "decrypted data len is 7");

    // Shown as text up to the first NUL; deciphering into a second buffer shows no data.
    const char enciphers_to_ab_nul_cde[] = "XY9Z_\\";
    char out[6];
    int32_t out_len = 0;
    log_texts.clear();
    ASSERT_EQ(halfkey_xor_encrypt_copy(out, &out_len, enciphers_to_ab_nul_cde, 6, "abcXYZ"), 0);
    EXPECT_EQ(std::string(out, 6), std::string("ab\0cde", 6));
    EXPECT_EQ(log_texts.at(5), "encrypted data is ab");
    log_texts.clear();
    ASSERT_EQ(halfkey_xor_decrypt_copy(out, &out_len, enciphers_to_ab_nul_cde, 6, "abcXYZ"), 0);
    EXPECT_EQ(log_texts.back(), "decrypted data len is 6");
    EXPECT_EQ(log_texts.size(), 6u);
}

TEST_F(Ciphers, C1RefusesKeysShorterThanTwoAndLeavesTheData) {
    for (const char* key : {"", "a"}) {
        SCOPED_TRACE(key);
        log_texts.clear();
        char data[] = "INVITE";
        int32_t len = 6;
        char out[] = "??????";
        int32_t out_len = 99;
        EXPECT_EQ(halfkey_xor_encrypt_copy(out, &out_len, data, len, key), -1);
        EXPECT_EQ(halfkey_xor_decrypt_copy(out, &out_len, data, len, key), -1);
        EXPECT_EQ(halfkey_xor_encrypt_inplace(data, &len, key), -1);
        EXPECT_STREQ(out, "??????");
        EXPECT_EQ(out_len, 99);
        EXPECT_STREQ(data, "INVITE");
        EXPECT_EQ(log_texts, std::vector<std::string>(3, "c1 key too short"));
    }
}

}  // namespace
