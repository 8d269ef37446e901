// The texts of the account form as the phone stores them, their limits, and the registrar
// address split for display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// Limits of the form's fields, in bytes of stored text.
constexpr size_t kFormNameMaxBytes = 31;      // user name, provider label, display name
constexpr size_t kFormPasswordMaxBytes = 31;
constexpr size_t kFormServerMaxBytes = 63;    // host, ":" and port
constexpr size_t kFormIntervalMaxBytes = 7;

struct AccountFormFields {
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string interval;
    std::string isp;
    std::string display_name;
};

// Every field but the password is filled and no field is past its limit. A text past its
// limit is refused rather than cut, so a stored account never differs from what was typed.
bool AccountFormIsStorable(const AccountFormFields& fields);
// The stored registrar address: host, ":" and port.
std::string ServerText(const AccountFormFields& fields);

struct ServerParts {
    std::string host;
    std::string port;
};
// A stored registrar address split at its first ":"; a text without one is all host.
ServerParts SplitServer(std::string_view server);

}  // namespace app
