#include "sua/sip/modules.h"

#include "sua/sip/accounts.h"
#include "sua/sip/call_module.h"

namespace sua::sip {

void install_modules(Endpoint& endpoint, const Config& config) {
    install_accounts(endpoint, config.cb.on_reg_state);
    install_calls(endpoint, config);
}

}  // namespace sua::sip
