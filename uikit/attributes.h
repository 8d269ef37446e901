// Attribute text ("name=\"value\" name2=\"value\"") and the value formats of attributes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "uikit/markup.h"
#include "uikit/types.h"

namespace uikit {

// Splits attribute text into pairs, in order. Parsing stops at the first malformed pair; the
// pairs before it are returned.
AttributeList ParseAttributeList(std::string_view text);

// Numbers in attributes stay within this magnitude, so sums of sizes cannot overflow.
inline constexpr int kMaxAttributeNumber = 100000;

bool ParseBool(std::string_view value);  // "true" (any case) is true, anything else false
// A decimal number within kMaxAttributeNumber, or nullopt.
std::optional<int> ParseInt(std::string_view value);
// "l,t,r,b"; missing trailing numbers are 0.
std::optional<UiRect> ParseRect(std::string_view value);
// "cx,cy".
std::optional<UiSize> ParseSize(std::string_view value);
// "#AARRGGBB", or "#RRGGBB" taken as opaque. A leading "0x" works as "#".
std::optional<UiColor> ParseColor(std::string_view value);

}  // namespace uikit
