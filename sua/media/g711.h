// ITU-T G.711 companding, mu-law and A-law.
#pragma once

#include <cstdint>

namespace sua::media {

uint8_t linear_to_ulaw(int16_t sample);
int16_t ulaw_to_linear(uint8_t code);
uint8_t linear_to_alaw(int16_t sample);
int16_t alaw_to_linear(uint8_t code);

}  // namespace sua::media
