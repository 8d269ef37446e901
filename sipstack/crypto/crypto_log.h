// The module's own log lines, handed to whatever log the engine set.
#pragma once

namespace sipcpe_crypto_internal {

void crypto_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sipcpe_crypto_internal
