#include "sipstack/crypto/crypto_log.h"

#include <atomic>
#include <cstdarg>

#include "sipstack/crypto/sipcpe_crypto.h"

namespace sipcpe_crypto_internal {
namespace {

constexpr const char kLogSender[] = "korvan crypto";
constexpr int kLogLevel = 3;

std::atomic<sipcpe_crypto_log_fn> g_log{nullptr};

}  // namespace

void crypto_log(const char* format, ...) {
    const sipcpe_crypto_log_fn log = g_log.load(std::memory_order_acquire);
    if (!log) return;
    va_list args;
    va_start(args, format);
    log(kLogLevel, kLogSender, format, args);
    va_end(args);
}

void log_masked_key(const char* name, const char* key, size_t length) {
    crypto_log("%s is %.1s... (%zu characters)\n", name, key, length);
}

}  // namespace sipcpe_crypto_internal

void sipcpe_crypto_set_log(sipcpe_crypto_log_fn log) {
    sipcpe_crypto_internal::g_log.store(log, std::memory_order_release);
}
