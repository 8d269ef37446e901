#include "sua/media/g711.h"

#include <array>
#include <bit>

namespace sua::media {
namespace {

constexpr int kUlawBias = 0x84;
constexpr int kUlawClip = 32635;

// Segment number of a biased magnitude (at most 32767): position of its highest set bit above
// bit 7 (0..7).
constexpr int segment_of(int magnitude) { return std::bit_width(static_cast<unsigned>(magnitude) >> 8); }

constexpr uint8_t ulaw_of(int16_t sample) {
    int value = sample;
    int sign = value < 0 ? 0x80 : 0;
    int magnitude = value < 0 ? -value : value;
    if (magnitude > kUlawClip) magnitude = kUlawClip;
    magnitude += kUlawBias;
    int segment = segment_of(magnitude);
    int mantissa = (magnitude >> (segment + 3)) & 0x0f;
    return static_cast<uint8_t>(~(sign | (segment << 4) | mantissa));
}

constexpr int16_t linear_of_ulaw(uint8_t code) {
    int value = ~code & 0xff;
    int segment = (value >> 4) & 0x07;
    int mantissa = value & 0x0f;
    int magnitude = (((mantissa << 3) + kUlawBias) << segment) - kUlawBias;
    return static_cast<int16_t>((value & 0x80) ? -magnitude : magnitude);
}

constexpr uint8_t alaw_of(int16_t sample) {
    int value = sample;
    int sign = value >= 0 ? 0x80 : 0;
    // A-law works on 13-bit magnitudes; the negative side is one's complement.
    int magnitude = value >= 0 ? value >> 3 : (-value - 1) >> 3;
    if (magnitude >= 4096) return static_cast<uint8_t>((sign | 0x7f) ^ 0x55);
    int code;
    if (magnitude < 32) {
        code = magnitude >> 1;
    } else {
        const int segment = 1 + std::bit_width(static_cast<unsigned>(magnitude) >> 6);
        code = (segment << 4) | ((magnitude >> segment) & 0x0f);
    }
    return static_cast<uint8_t>((sign | code) ^ 0x55);
}

constexpr int16_t linear_of_alaw(uint8_t code) {
    int value = code ^ 0x55;
    int segment = (value >> 4) & 0x07;
    int mantissa = value & 0x0f;
    int magnitude = segment == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (segment - 1);
    return static_cast<int16_t>((value & 0x80) ? magnitude : -magnitude);
}

// Every sample of a call goes through one of these: a look-up in a table made from the formulas
// above instead of the formula. The encoding tables are made on first use (too long a loop for
// the compilers' constant evaluation).
using EncodeTable = std::array<uint8_t, 65536>;
using DecodeTable = std::array<int16_t, 256>;

EncodeTable encode_table(uint8_t (*formula)(int16_t)) {
    EncodeTable table{};
    for (unsigned bits = 0; bits < table.size(); ++bits) table[bits] = formula(static_cast<int16_t>(bits));
    return table;
}

constexpr DecodeTable decode_table(int16_t (*formula)(uint8_t)) {
    DecodeTable table{};
    for (unsigned code = 0; code < table.size(); ++code) table[code] = formula(static_cast<uint8_t>(code));
    return table;
}

constexpr DecodeTable kUlawDecoding = decode_table(linear_of_ulaw);
constexpr DecodeTable kAlawDecoding = decode_table(linear_of_alaw);

}  // namespace

uint8_t linear_to_ulaw(int16_t sample) {
    static const EncodeTable encoding = encode_table(ulaw_of);
    return encoding[static_cast<uint16_t>(sample)];
}

int16_t ulaw_to_linear(uint8_t code) { return kUlawDecoding[code]; }

uint8_t linear_to_alaw(int16_t sample) {
    static const EncodeTable encoding = encode_table(alaw_of);
    return encoding[static_cast<uint16_t>(sample)];
}

int16_t alaw_to_linear(uint8_t code) { return kAlawDecoding[code]; }

}  // namespace sua::media
