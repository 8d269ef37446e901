#include "app/settings/port_text.h"

#include "app/store/database.h"

namespace app {

uint16_t PortFromText(std::string_view text, uint16_t default_port) {
    const auto port = static_cast<uint16_t>(static_cast<unsigned>(ParseNumber(text)));
    return port != 0 ? port : default_port;
}

}  // namespace app
