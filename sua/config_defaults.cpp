#include "sipstack/media/stack_defaults.h"
#include "sua/sua.h"

namespace sua {

void config_default(Config* cfg) {
    *cfg = Config{};
    cfg->max_calls = sipstack::kDefaultMaxCalls;
}

void logging_config_default(LoggingConfig* cfg) { *cfg = LoggingConfig{}; }

void media_config_default(MediaConfig* cfg) { *cfg = MediaConfig{}; }

void transport_config_default(TransportConfig* cfg) { *cfg = TransportConfig{}; }

}  // namespace sua
