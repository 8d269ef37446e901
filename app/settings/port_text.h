// A port typed into a form: its leading number in 16 bits, the default port when that is 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace app {

uint16_t PortFromText(std::string_view text, uint16_t default_port);

}  // namespace app
