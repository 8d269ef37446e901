// A stored account row anyone may have edited: splitting its server for display, checking it
// as form input and building its engine record never crash, and a server split and joined
// again is the stored text whenever it holds a ":".
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/accounts/account_form_fields.h"
#include "app/accounts/account_registration.h"

using namespace app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string server(input.substr(0, cut));
    const std::string rest(cut == std::string_view::npos ? "" : input.substr(cut + 1));

    const ServerParts parts = SplitServer(server);
    AccountFormFields fields{parts.host, parts.port, rest, rest, rest, rest, rest};
    if (server.find(':') != std::string::npos && ServerText(fields) != server) std::abort();
    AccountFormIsStorable(fields);

    AccountSlot slot;
    slot.reg_srv = server;
    slot.reg_user = rest;
    slot.reg_timeout = rest;
    SipAccountConfig(slot);
    return 0;
}
