/*
 * Maps DTMF characters to telephone-event codes by their position in kDigits. It also packs and
 * unpacks the four-byte event: the code, the end bit with a six-bit volume, and a 16-bit
 * big-endian duration.
 */
#include "sua/media/dtmf_event.h"

#include <cctype>
#include <cstring>

namespace sua::media {
namespace {

constexpr char kDigits[] = "0123456789*#ABCD";

}  // namespace

int dtmf_event_of_digit(char digit) {
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
    // strchr also matches the terminator, which would yield 16.
    if (upper == '\0') return -1;
    const char* found = std::strchr(kDigits, upper);
    return found ? static_cast<int>(found - kDigits) : -1;
}

char dtmf_digit_of_event(uint8_t event) { return event < 16 ? kDigits[event] : '\0'; }

void encode_dtmf_event(const DtmfEvent& event, uint8_t* out) {
    out[0] = event.event;
    // The volume is masked to its six bits so that it cannot set the end flag at 0x80.
    out[1] = static_cast<uint8_t>((event.end ? 0x80 : 0) | (event.volume & 0x3f));
    out[2] = static_cast<uint8_t>(event.duration >> 8);
    out[3] = static_cast<uint8_t>(event.duration);
}

bool decode_dtmf_event(const uint8_t* payload, size_t len, DtmfEvent* event) {
    // Payloads shorter than four bytes are refused and leave *event untouched.
    if (len < kDtmfEventBytes) return false;
    event->event = payload[0];
    event->end = (payload[1] & 0x80) != 0;
    event->volume = payload[1] & 0x3f;
    // Big-endian: bytes 0x06 0x40 give 1600.
    event->duration = static_cast<uint16_t>(payload[2] << 8 | payload[3]);
    return true;
}

}  // namespace sua::media
