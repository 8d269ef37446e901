// RFC 4733 telephone-event payloads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sua::media {

constexpr size_t kDtmfEventBytes = 4;
// Event length of a sent digit: 200 ms at 8 kHz.
constexpr unsigned kDtmfDurationSamples = 1600;
// The end packet is sent this many times.
constexpr unsigned kDtmfEndRepeats = 3;
constexpr uint8_t kDtmfDefaultVolume = 10;  // -10 dBm0

struct DtmfEvent {
    uint8_t event = 0;  // 0-9, 10 '*', 11 '#', 12-15 'A'-'D'
    bool end = false;
    uint8_t volume = kDtmfDefaultVolume;
    uint16_t duration = 0;
};

// -1 for a character that is no DTMF digit.
int dtmf_event_of_digit(char digit);
// 0 for an event that is no digit (flash and beyond).
char dtmf_digit_of_event(uint8_t event);

void encode_dtmf_event(const DtmfEvent& event, uint8_t* out);
bool decode_dtmf_event(const uint8_t* payload, size_t len, DtmfEvent* event);

}  // namespace sua::media
