// The account table: what the call layer needs of accounts, and the hook that installs
// accounts into the endpoint. The public acc_* functions live beside it.
#pragma once

#include <osipparser2/osip_message.h>

#include <string>

#include "sua/sip/endpoint.h"
#include "sua/sua.h"

namespace sua::sip {

// Installs the accounts' shutdown step (unregister every account, bounded in time).
// on_reg_state is the application's callback.
void install_accounts(Endpoint& endpoint, std::function<void(AccId)> on_reg_state);

// The account's id URI (the From of its calls); empty when it does not exist.
std::string account_uri(AccId acc);
// Our contact URI for the account's calls, "sip:user@address:port"; empty when it does not exist.
std::string account_contact(AccId acc);
// The account an incoming request is for: the one whose user part the Request-URI names,
// else the default one, else the first; INVALID_ID when there is none.
AccId account_for(const osip_message_t& request);
// Adds Authorization headers answering the 401/407 `challenge` with the account's
// credentials. E_NOT_FOUND when no credential answers it. Callers retry a request once.
Status authorize_request(AccId acc, const osip_message_t& challenge, osip_message_t& request);

}  // namespace sua::sip
