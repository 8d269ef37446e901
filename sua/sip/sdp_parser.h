// Reads a peer's session description. Lenient about what the phone does not use, strict
// about what it does: every stream needs a connection address unless it is declined.
#pragma once

#include <optional>
#include <string_view>

#include "sua/sip/sdp_session.h"

namespace sua::sip {

// nullopt when the text is no usable session description.
std::optional<SdpSession> parse_sdp(std::string_view text);

}  // namespace sua::sip
