// Engine-wide state the modules share: the configuration given to init.
#pragma once

#include "sua/sua.h"

namespace sua {

// The configuration of the running engine (defaults before init).
const Config& engine_config();

}  // namespace sua
