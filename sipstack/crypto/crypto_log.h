// The module's own log lines, handed to whatever log the engine set.
#pragma once

#include <cstddef>

namespace sipcpe_crypto_internal {

void crypto_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "<name> is <first character>... (<length> characters)": a key is a secret and nothing reads
// it back from the log, but this tells which key was taken.
void log_masked_key(const char* name, const char* key, size_t length);

}  // namespace sipcpe_crypto_internal
