// Who calls, as the incoming INVITE tells it.
#pragma once

#include <string>
#include <string_view>

namespace app {

// At most this many bytes are read of a caller's number or name.
constexpr size_t kCallerTextMaxBytes = 29;

// The user part of the remote Contact ("<sip:2001@host>" gives "2001"); a Contact without a
// colon is read from its start. A Contact without a user part, as some phones send, names no
// number: then the user part of the remote party's URI (From of an incoming call, To of an
// outgoing one) is taken, or its host when it has none either.
std::string CallerNumber(std::string_view remote_contact, std::string_view remote_party);
// The quoted display name of the remote party ("\"Alice\" <sip:...>" gives "Alice"); "00000"
// when there is none within the characters read.
std::string CallerName(std::string_view remote_info);

}  // namespace app
