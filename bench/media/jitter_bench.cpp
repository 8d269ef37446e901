// One packet's turn in the jitter buffer: two 10 ms PCMU frames put, two taken. "vs_copy"
// is its cost over copying the same bytes in and out, "vs_map_of_vectors" over keeping them
// in a map of byte vectors (a node and a buffer allocated per frame), both measured in the
// same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <vector>

#include "cpu_clock.h"
#include "sua/media/jitter_buffer.h"

namespace {

using bench_media::thread_cpu_seconds;

constexpr size_t kFrameBytes = 80;
constexpr int kFramesPerPacket = 2;

double copy_seconds(benchmark::IterationCount iterations, const uint8_t* frame) {
    uint8_t kept[kFramesPerPacket][kFrameBytes];
    uint8_t taken[kFrameBytes];
    const double start = thread_cpu_seconds();
    for (benchmark::IterationCount i = 0; i < iterations; ++i) {
        for (int f = 0; f < kFramesPerPacket; ++f) std::memcpy(kept[f], frame, kFrameBytes);
        benchmark::ClobberMemory();
        for (int f = 0; f < kFramesPerPacket; ++f) {
            std::memcpy(taken, kept[f], kFrameBytes);
            benchmark::DoNotOptimize(taken[0]);
        }
    }
    return thread_cpu_seconds() - start;
}

double map_seconds(benchmark::IterationCount iterations, const uint8_t* frame) {
    std::map<int64_t, std::vector<uint8_t>> kept;
    std::vector<uint8_t> taken;
    int64_t sequence = 0;
    const double start = thread_cpu_seconds();
    for (benchmark::IterationCount i = 0; i < iterations; ++i) {
        for (int f = 0; f < kFramesPerPacket; ++f) kept.emplace(sequence++, std::vector<uint8_t>(frame, frame + kFrameBytes));
        for (int f = 0; f < kFramesPerPacket; ++f) {
            taken.swap(kept.begin()->second);
            kept.erase(kept.begin());
            benchmark::DoNotOptimize(taken.data());
        }
    }
    return thread_cpu_seconds() - start;
}

void BM_JitterPacketPutAndTake(benchmark::State& state) {
    sua::media::JitterBuffer buffer;
    uint8_t frame[kFrameBytes];
    std::memset(frame, 0x55, sizeof frame);
    std::vector<uint8_t> taken;
    int64_t sequence = 0;
    // Fill up to the play-out delay so that every take finds its frame.
    for (; sequence < 4; ++sequence) buffer.put(sequence, frame, kFrameBytes);
    const double start = thread_cpu_seconds();
    for (auto _ : state) {
        for (int f = 0; f < kFramesPerPacket; ++f) buffer.put(sequence++, frame, kFrameBytes);
        for (int f = 0; f < kFramesPerPacket; ++f) {
            if (buffer.get(&taken) != sua::media::JitterBuffer::Result::Frame) state.SkipWithError("a frame was missing");
            benchmark::DoNotOptimize(taken.data());
        }
    }
    const double spent = thread_cpu_seconds() - start;
    const double copy = copy_seconds(state.iterations(), frame);
    const double map = map_seconds(state.iterations(), frame);
    state.counters["vs_copy"] = copy > 0 ? spent / copy : 0;
    state.counters["vs_map_of_vectors"] = map > 0 ? spent / map : 0;
}
BENCHMARK(BM_JitterPacketPutAndTake);

}  // namespace
