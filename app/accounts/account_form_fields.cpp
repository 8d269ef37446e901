#include "app/accounts/account_form_fields.h"

namespace app {

namespace {

bool FilledWithin(const std::string& text, size_t max_bytes) {
    return !text.empty() && text.size() <= max_bytes;
}

}  // namespace

bool AccountFormIsStorable(const AccountFormFields& fields) {
    return FilledWithin(fields.host, kFormServerMaxBytes) && FilledWithin(fields.port, kFormServerMaxBytes) &&
           ServerText(fields).size() <= kFormServerMaxBytes &&
           FilledWithin(fields.user, kFormNameMaxBytes) &&
           fields.password.size() <= kFormPasswordMaxBytes &&
           FilledWithin(fields.interval, kFormIntervalMaxBytes) &&
           FilledWithin(fields.isp, kFormNameMaxBytes) &&
           FilledWithin(fields.display_name, kFormNameMaxBytes);
}

std::string ServerText(const AccountFormFields& fields) { return fields.host + ":" + fields.port; }

ServerParts SplitServer(std::string_view server) {
    const size_t colon = server.find(':');
    if (colon == std::string_view::npos) return {std::string(server), ""};
    return {std::string(server.substr(0, colon)), std::string(server.substr(colon + 1))};
}

}  // namespace app
