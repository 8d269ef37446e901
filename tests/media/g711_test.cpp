#include <gtest/gtest.h>

#include "sua/media/g711.h"

namespace sua::media {
namespace {

struct CodePoint {
    uint8_t code;
    int16_t linear;
};

// Values of the ITU-T G.711 decoding tables.
TEST(G711, DecodesTheStandardTables) {
    const CodePoint ulaw[] = {{0xff, 0}, {0x7f, 0},    {0x80, 32124}, {0x00, -32124},
                              {0xfe, 8}, {0x7e, -8},   {0xef, 132},   {0x6f, -132}};
    for (const auto& point : ulaw) EXPECT_EQ(ulaw_to_linear(point.code), point.linear) << std::hex << int(point.code);
    const CodePoint alaw[] = {{0xd5, 8}, {0x55, -8}, {0xaa, 32256}, {0x2a, -32256}, {0xd4, 24}, {0xc5, 264}};
    for (const auto& point : alaw) EXPECT_EQ(alaw_to_linear(point.code), point.linear) << std::hex << int(point.code);
}

TEST(G711, EncodesSilenceAndExtremes) {
    EXPECT_EQ(linear_to_ulaw(0), 0xff);
    EXPECT_EQ(linear_to_ulaw(32767), 0x80);
    EXPECT_EQ(linear_to_ulaw(-32768), 0x00);
    EXPECT_EQ(linear_to_alaw(0), 0xd5);
    EXPECT_EQ(linear_to_alaw(32767), 0xaa);
    EXPECT_EQ(linear_to_alaw(-32768), 0x2a);
}

// Every code decodes to a value that encodes back to the same code (the negative zero of
// mu-law aside), and encoding is monotonic in the input.
TEST(G711, EveryCodeRoundTripsAndEncodingIsMonotonic) {
    for (int code = 0; code < 256; ++code) {
        if (code != 0x7f) {
            EXPECT_EQ(linear_to_ulaw(ulaw_to_linear(uint8_t(code))), code) << code;
        }
        EXPECT_EQ(linear_to_alaw(alaw_to_linear(uint8_t(code))), code) << code;
    }
    int last_ulaw = ulaw_to_linear(linear_to_ulaw(-32768));
    int last_alaw = alaw_to_linear(linear_to_alaw(-32768));
    for (int value = -32768; value <= 32767; value += 7) {
        int ulaw = ulaw_to_linear(linear_to_ulaw(int16_t(value)));
        int alaw = alaw_to_linear(linear_to_alaw(int16_t(value)));
        EXPECT_GE(ulaw, last_ulaw) << value;
        EXPECT_GE(alaw, last_alaw) << value;
        last_ulaw = ulaw;
        last_alaw = alaw;
    }
}

}  // namespace
}  // namespace sua::media
