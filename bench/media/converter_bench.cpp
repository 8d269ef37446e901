// The bridge's 2:1 conversion of one 20 ms frame each way: an 8 kHz port's frame up to the
// 16 kHz bridge and the bridge's frame back down. "vs_speex_q3" is its cost over speexdsp
// at quality 3 doing the same, "vs_copy" over a plain copy of the same samples, both
// measured in the same run.
#include <benchmark/benchmark.h>
#include <speex/speex_resampler.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cpu_clock.h"
#include "sua/media/resampler.h"

namespace {

using bench_media::thread_cpu_seconds;

constexpr unsigned kNarrowFrame = 160;
constexpr unsigned kWideFrame = 320;

std::vector<int16_t> tone() {
    std::vector<int16_t> samples(kNarrowFrame);
    for (unsigned i = 0; i < kNarrowFrame; ++i) samples[i] = static_cast<int16_t>(6000 * std::sin(i * 0.785));
    return samples;
}

double speex_seconds(benchmark::IterationCount iterations, const std::vector<int16_t>& narrow_in) {
    int error = 0;
    SpeexResamplerState* up = speex_resampler_init(1, 8000, 16000, 3, &error);
    SpeexResamplerState* down = speex_resampler_init(1, 16000, 8000, 3, &error);
    int16_t wide[kWideFrame + 16];
    int16_t narrow[kNarrowFrame + 16];
    const double start = thread_cpu_seconds();
    for (benchmark::IterationCount i = 0; i < iterations; ++i) {
        spx_uint32_t in_len = kNarrowFrame, out_len = kWideFrame + 16;
        speex_resampler_process_int(up, 0, narrow_in.data(), &in_len, wide, &out_len);
        spx_uint32_t wide_len = kWideFrame, narrow_len = kNarrowFrame + 16;
        speex_resampler_process_int(down, 0, wide, &wide_len, narrow, &narrow_len);
        benchmark::DoNotOptimize(narrow[0]);
    }
    const double spent = thread_cpu_seconds() - start;
    speex_resampler_destroy(up);
    speex_resampler_destroy(down);
    return spent;
}

double copy_seconds(benchmark::IterationCount iterations, const std::vector<int16_t>& narrow_in) {
    int16_t wide[kWideFrame] = {};
    int16_t narrow[kNarrowFrame];
    const double start = thread_cpu_seconds();
    for (benchmark::IterationCount i = 0; i < iterations; ++i) {
        std::memcpy(wide, narrow_in.data(), kNarrowFrame * sizeof(int16_t));
        benchmark::ClobberMemory();
        std::memcpy(narrow, wide, kNarrowFrame * sizeof(int16_t));
        benchmark::DoNotOptimize(narrow[0]);
    }
    return thread_cpu_seconds() - start;
}

void BM_TwoToOneFrameBothWays(benchmark::State& state) {
    sua::media::Resampler up(8000, 16000, 3), down(16000, 8000, 3);
    const std::vector<int16_t> narrow_in = tone();
    std::vector<int16_t> wide, narrow;
    wide.reserve(2 * kWideFrame);
    narrow.reserve(2 * kNarrowFrame);
    const double start = thread_cpu_seconds();
    for (auto _ : state) {
        wide.clear();
        up.process(narrow_in.data(), kNarrowFrame, &wide);
        narrow.clear();
        down.process(wide.data(), static_cast<unsigned>(wide.size()), &narrow);
        benchmark::DoNotOptimize(narrow.data());
    }
    const double spent = thread_cpu_seconds() - start;
    const double speex = speex_seconds(state.iterations(), narrow_in);
    const double copy = copy_seconds(state.iterations(), narrow_in);
    state.counters["vs_speex_q3"] = speex > 0 ? spent / speex : 0;
    state.counters["vs_copy"] = copy > 0 ? spent / copy : 0;
}
BENCHMARK(BM_TwoToOneFrameBothWays);

}  // namespace
