// Skin texts that hold a placeholder ("Talking：%s", "%s Calling in").
#pragma once

#include <string>
#include <string_view>

namespace app {

// The pattern with its first "%s" or "%d" replaced by the value and "%%" read as "%". The
// value is inserted as it is, so a pattern from the layout never formats anything else.
std::string FillSkinPattern(std::string_view pattern, std::string_view value);

}  // namespace app
