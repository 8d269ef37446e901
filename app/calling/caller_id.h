// Who calls, as the incoming INVITE tells it.
#pragma once

#include <string>
#include <string_view>

namespace app {

// At most this many bytes are read of a caller's number or name.
constexpr size_t kCallerTextMaxBytes = 29;

// The user part of the remote Contact ("<sip:2001@host>" gives "2001"). A Contact without a
// colon is read from its start; one without an at sign runs to its end.
std::string CallerNumber(std::string_view remote_contact);
// The quoted display name of the remote party ("\"Alice\" <sip:...>" gives "Alice"); "00000"
// when there is none within the characters read.
std::string CallerName(std::string_view remote_info);

}  // namespace app
