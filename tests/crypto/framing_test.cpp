#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "crypto_fixture.h"

namespace {

using Framing = CryptoTest;
using Bytes = std::vector<char>;

const std::string kMarker = "c5a9e00d33";

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A message of n bytes in a buffer with exactly the n + 15 bytes enciphering in place needs.
Bytes message_buffer(const std::string& message) {
    Bytes buffer(message.begin(), message.end());
    buffer.resize(message.size() + 15, '\x7f');
    return buffer;
}

std::string sample_message(int32_t len) {
    std::string message(len, '\0');
    for (int32_t i = 0; i < len; ++i) message[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return message;
}

std::string index_bytes(uint32_t index) {
    return {static_cast<char>(index >> 24), static_cast<char>(index >> 16),
            static_cast<char>(index >> 8), static_cast<char>(index)};
}

struct Vector {
    const char* config;
    int32_t index;
    std::string message;
    std::string packet;
};

// Worked out by hand: c0 key 4a7c1e9 is 04 a7 c1 e9, so each group takes c1 e9 04 a7;
// c1 key abcXYZ XORs a^X b^Y c^Z = 39 3b 39 over each block of three.
TEST_F(Framing, KnownAnswerVectorsBothWaysInPlaceAndCopied) {
    const Vector vectors[] = {
        {"", 0, "INVITE",
         kMarker + index_bytes(0) +
             "\x88\xa7\x52\xee"
             "TE"},
        {"", 0, "", kMarker + index_bytes(0)},
        {"7 c1 abcXYZ\n", 7, "SIP/2.0",
         kMarker + index_bytes(7) +
             "\x6a\x72\x69\x16\x09\x17"
             "0"},
        {"300 c0 12345678\n", 300, "ACK ", kMarker + index_bytes(300) + "\x17\x3b\x59\x14"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.message);
        sipcpe_crypto_reset_for_tests();
        ASSERT_EQ(sipcpe_crypto_init(write_config(v.config).c_str()), 0);
        const int32_t n = static_cast<int32_t>(v.message.size());

        Bytes buffer = message_buffer(v.message);
        int32_t len = n;
        ASSERT_EQ(sipcpe_crypto_encrypt(nullptr, nullptr, buffer.data(), &len, v.index), 0);
        ASSERT_EQ(len, n + 14);
        EXPECT_EQ(std::string(buffer.data(), len), v.packet);
        EXPECT_EQ(buffer[len], '\0');

        std::string source = v.message;
        int32_t source_len = n;
        Bytes copied(n + 15, '?');
        int32_t copied_len = -1;
        ASSERT_EQ(
            sipcpe_crypto_encrypt(copied.data(), &copied_len, source.data(), &source_len, v.index),
            0);
        EXPECT_EQ(source, v.message);
        EXPECT_EQ(source_len, n);
        EXPECT_EQ(std::string(copied.data(), copied_len), v.packet);
        EXPECT_EQ(copied[copied_len], '\0');

        ASSERT_EQ(sipcpe_crypto_decrypt(nullptr, nullptr, buffer.data(), &len), 0);
        EXPECT_EQ(std::string(buffer.data(), len), v.message);
        EXPECT_EQ(buffer[len], '\0');
    }
}

TEST_F(Framing, EveryLengthUpTo2000SurvivesARoundTrip) {
    ASSERT_EQ(sipcpe_crypto_init(write_config("12 c1 k3yOfTheC1Cipher\n").c_str()), 0);
    capture_log(0);
    for (int32_t index : {0, 12}) {
        for (int32_t n = 0; n <= 2000; ++n) {
            SCOPED_TRACE(std::to_string(index) + " length " + std::to_string(n));
            const std::string message = sample_message(n);

            Bytes buffer = message_buffer(message);
            int32_t len = n;
            ASSERT_EQ(sipcpe_crypto_encrypt(nullptr, nullptr, buffer.data(), &len, index), 0);
            ASSERT_EQ(len, n + 14);
            ASSERT_TRUE(sipcpe_crypto_has_marker(buffer.data()));
            ASSERT_EQ(sipcpe_crypto_decrypt(nullptr, nullptr, buffer.data(), &len), 0);
            ASSERT_EQ(len, n);
            ASSERT_TRUE(std::equal(message.begin(), message.end(), buffer.begin()));
            ASSERT_EQ(buffer[n], '\0');

            std::string source = message;
            int32_t source_len = n;
            Bytes packet(n + 15);
            int32_t packet_len = 0;
            ASSERT_EQ(sipcpe_crypto_encrypt(packet.data(), &packet_len, source.data(), &source_len,
                                            index),
                      0);
            ASSERT_EQ(packet_len, n + 14);
            ASSERT_EQ(source, message);
            Bytes plain(n + 1);
            int32_t plain_len = 0;
            ASSERT_EQ(sipcpe_crypto_decrypt(plain.data(), &plain_len, packet.data(), &packet_len),
                      0);
            ASSERT_EQ(plain_len, n);
            ASSERT_EQ(packet_len, n + 14);
            ASSERT_TRUE(std::equal(message.begin(), message.end(), plain.begin()));
            ASSERT_EQ(plain[n], '\0');
        }
    }
}

TEST_F(Framing, PacketWithoutTableEntryStaysEncipheredByteForByte) {
    ASSERT_EQ(sipcpe_crypto_init(write_config("5 c1 ab\n").c_str()), 0);
    const struct {
        uint32_t wire_index;
        const char* logged;
    } cases[] = {
        {6, "decrypted security_index is 6"},
        {0x80000000u, "decrypted security_index is -2147483648"},
        {0xffffffffu, "decrypted security_index is -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        const std::string wire = kMarker + index_bytes(c.wire_index) + "SIP/2.0 200 OK";
        Bytes packet = bytes_of(wire);
        int32_t len = static_cast<int32_t>(packet.size());
        log_texts.clear();
        EXPECT_EQ(sipcpe_crypto_decrypt(nullptr, nullptr, packet.data(), &len), -1);
        EXPECT_EQ(packet, bytes_of(wire));
        EXPECT_EQ(len, static_cast<int32_t>(wire.size()));

        Bytes out(wire.size(), '?');
        int32_t out_len = 77;
        EXPECT_EQ(sipcpe_crypto_decrypt(out.data(), &out_len, packet.data(), &len), -1);
        EXPECT_EQ(out, Bytes(wire.size(), '?'));
        EXPECT_EQ(out_len, 77);
        EXPECT_EQ(log_texts, std::vector<std::string>(2, c.logged));
    }
}

TEST_F(Framing, EncipheringWithAnUnknownIndexChangesNothing) {
    ASSERT_EQ(sipcpe_crypto_init(nullptr), -1);
    for (int32_t index : {1, -1, INT_MIN}) {
        Bytes buffer = message_buffer("BYE");
        const Bytes before = buffer;
        int32_t len = 3;
        EXPECT_EQ(sipcpe_crypto_encrypt(nullptr, nullptr, buffer.data(), &len, index), -1);
        EXPECT_EQ(buffer, before);
        EXPECT_EQ(len, 3);
    }
}

TEST_F(Framing, PacketsShorterThanTheHeaderAreRefusedUntouched) {
    sipcpe_crypto_init(nullptr);
    log_texts.clear();
    const std::string header = kMarker + index_bytes(0);
    for (int32_t len : {-1, 0, 1, 10, 13}) {
        SCOPED_TRACE(len);
        Bytes packet = bytes_of(header);
        int32_t packet_len = len;
        EXPECT_EQ(sipcpe_crypto_decrypt(nullptr, nullptr, packet.data(), &packet_len), -1);
        EXPECT_EQ(packet, bytes_of(header));
        EXPECT_EQ(packet_len, len);
    }
    EXPECT_TRUE(log_texts.empty());
}

TEST_F(Framing, MissingBuffersAndLengthsAreRefused) {
    sipcpe_crypto_init(nullptr);
    char buffer[32] = "OPTIONS";
    int32_t len = 7;
    char out[32] = {};
    int32_t negative = -1;
    EXPECT_EQ(sipcpe_crypto_encrypt(nullptr, nullptr, nullptr, &len, 0), -1);
    EXPECT_EQ(sipcpe_crypto_encrypt(nullptr, nullptr, buffer, nullptr, 0), -1);
    EXPECT_EQ(sipcpe_crypto_encrypt(nullptr, nullptr, buffer, &negative, 0), -1);
    EXPECT_EQ(sipcpe_crypto_encrypt(out, nullptr, buffer, &len, 0), -1);
    EXPECT_EQ(sipcpe_crypto_decrypt(nullptr, nullptr, nullptr, &len), -1);
    EXPECT_EQ(sipcpe_crypto_decrypt(out, nullptr, buffer, &len), -1);
    EXPECT_STREQ(buffer, "OPTIONS");
    EXPECT_EQ(out[0], '\0');
}

TEST_F(Framing, NothingIsEncipheredBeforeInit) {
    Bytes buffer = message_buffer("INVITE");
    const Bytes before = buffer;
    int32_t len = 6;
    EXPECT_EQ(sipcpe_crypto_encrypt(nullptr, nullptr, buffer.data(), &len, 0), -1);
    Bytes packet = bytes_of(kMarker + index_bytes(0) + "x");
    int32_t packet_len = 15;
    EXPECT_EQ(sipcpe_crypto_decrypt(nullptr, nullptr, packet.data(), &packet_len), -1);
    EXPECT_FALSE(sipcpe_crypto_has_marker(packet.data()));
    EXPECT_EQ(buffer, before);
}

TEST_F(Framing, MarkerTestStopsAtTheFirstDifferenceOrNul) {
    sipcpe_crypto_init(nullptr);
    const struct {
        const char* buffer;
        bool marked;
    } cases[] = {
        {"c5a9e00d33", true},  {"c5a9e00d33\x80rest", true}, {"c5a9e00d3", false},
        {"C5A9E00D33", false}, {"xc5a9e00d33", false},       {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sipcpe_crypto_has_marker(c.buffer), c.marked) << (c.buffer ? c.buffer : "null");
    }
}

TEST_F(Framing, RefusedMarkerKeepsTheOneBefore) {
    sipcpe_crypto_init(nullptr);
    const std::string too_long(40, 'm');
    for (const char* marker : {static_cast<const char*>(nullptr), "", too_long.c_str()}) {
        EXPECT_EQ(sipcpe_crypto_set_marker(marker), -1);
    }
    EXPECT_TRUE(sipcpe_crypto_has_marker("c5a9e00d33"));
}

TEST_F(Framing, EachDirectionLogsTheIndexItUses) {
    sipcpe_crypto_init(nullptr);
    Bytes buffer = message_buffer("ACK");
    int32_t len = 3;
    log_texts.clear();
    ASSERT_EQ(sipcpe_crypto_encrypt(nullptr, nullptr, buffer.data(), &len, 0), 0);
    EXPECT_EQ(log_texts, (std::vector<std::string>{"get encryption by security index 0",
                                                   "security_index is 0"}));
    log_texts.clear();
    ASSERT_EQ(sipcpe_crypto_decrypt(nullptr, nullptr, buffer.data(), &len), 0);
    EXPECT_EQ(log_texts, (std::vector<std::string>{"get encryption by security index 0",
                                                   "decrypted security_index is 0"}));
}

}  // namespace
