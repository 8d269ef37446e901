// Installs the engine's modules on the endpoint at init: each registers its request
// handlers and shutdown steps there.
#pragma once

#include "sua/sip/endpoint.h"
#include "sua/sua.h"

namespace sua::sip {

void install_modules(Endpoint& endpoint, const Config& config);

}  // namespace sua::sip
