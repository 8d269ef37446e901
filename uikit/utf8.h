// UTF-8 encoding of single code points, shared by the markup reader and typed text.
#pragma once

#include <cstdint>
#include <string>

namespace uikit {

// Appends the UTF-8 bytes of `cp`; a value beyond U+10FFFF appends nothing.
void AppendUtf8(std::string& out, std::uint32_t cp);

}  // namespace uikit
