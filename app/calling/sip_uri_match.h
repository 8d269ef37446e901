// Whether two printed SIP addresses name the same URI, by the comparison rules of SIP: the
// scheme, the user (case-sensitive, escapes decoded), the host (case-insensitive) and the port
// (an absent port differs from an explicit one), and the parameters that must agree. Display
// names, tags and other header parameters do not count.
#pragma once

#include <string_view>

namespace app {

// Each side may be a name-addr ("Desk" <sip:100@pbx:5060>;tag=1) or a bare URI.
bool SameSipUri(std::string_view a, std::string_view b);

}  // namespace app
