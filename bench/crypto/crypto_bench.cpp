// Enciphering and deciphering the largest printable SIP message in place, against memcpy of the
// same bytes in the same run. The counter "vs_memcpy" is the cost of one cipher pass (marker,
// XOR and move) over the cost of one memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "sipstack/crypto/sipcpe_crypto.h"

namespace {

constexpr int32_t kMessageLen = 1985;
constexpr int32_t kC1Index = 12;

using Clock = std::chrono::steady_clock;

void prepare_module() {
    sipcpe_crypto_reset_for_tests();
    sipcpe_crypto_init(nullptr);
    sipcpe_crypto_add_entry(kC1Index, "1", "k3yOfTheC1Cipher");
}

std::vector<char> sip_like_buffer() {
    std::vector<char> buffer(kMessageLen + 15);
    for (int32_t i = 0; i < kMessageLen; ++i) buffer[i] = static_cast<char>(' ' + i % 95);
    return buffer;
}

double memcpy_seconds(std::vector<char>& buffer, benchmark::IterationCount iterations) {
    std::vector<char> spare(buffer.size());
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i) {
        std::memcpy(spare.data(), buffer.data(), kMessageLen);
        benchmark::ClobberMemory();
        std::memcpy(buffer.data(), spare.data(), kMessageLen);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_RoundTripInPlace(benchmark::State& state, int32_t security_index) {
    prepare_module();
    std::vector<char> buffer = sip_like_buffer();
    const auto start = Clock::now();
    for (auto _ : state) {
        int32_t len = kMessageLen;
        sipcpe_crypto_encrypt(nullptr, nullptr, buffer.data(), &len, security_index);
        benchmark::ClobberMemory();
        sipcpe_crypto_decrypt(nullptr, nullptr, buffer.data(), &len);
        benchmark::ClobberMemory();
    }
    const double cipher = std::chrono::duration<double>(Clock::now() - start).count();
    const double reference = memcpy_seconds(buffer, state.iterations());
    state.counters["vs_memcpy"] = reference > 0 ? cipher / reference : 0;
    state.SetBytesProcessed(state.iterations() * kMessageLen * 2);
}

BENCHMARK_CAPTURE(BM_RoundTripInPlace, c0, 0);
BENCHMARK_CAPTURE(BM_RoundTripInPlace, c1, kC1Index);

}  // namespace

BENCHMARK_MAIN();
