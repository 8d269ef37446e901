#include "sua/sip/modules.h"

#include "sua/sip/accounts.h"

namespace sua::sip {

void install_modules(Endpoint& endpoint, const Config& config) {
    install_accounts(endpoint, config.cb.on_reg_state);
}

}  // namespace sua::sip
