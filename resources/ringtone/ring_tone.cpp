#include "resources/ringtone/ring_tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ringtone {
namespace {

constexpr double kCycleSeconds = 3.0;
constexpr int kCycles = 2;
constexpr double kNoteDecaySeconds = 0.22;
constexpr double kAttackSeconds = 0.004;
constexpr double kPeak = 0.42;

struct Note {
    double start;
    double frequency;
};

// A rising major arpeggio played twice, then a pause: bright enough to notice, never shrill.
constexpr Note kCycleNotes[] = {
    {0.00, 1046.50}, {0.14, 1318.51}, {0.28, 1567.98}, {0.42, 2093.00},
    {0.80, 1046.50}, {0.94, 1318.51}, {1.08, 1567.98}, {1.22, 2093.00},
};

// A bell-like tone: the fundamental with a quieter octave, both decaying.
double note_sample(double frequency, double t) {
    if (t < 0) return 0;
    const double attack = std::min(1.0, t / kAttackSeconds);
    const double envelope = attack * std::exp(-t / kNoteDecaySeconds);
    const double phase = 2 * std::numbers::pi * frequency * t;
    return envelope * (0.8 * std::sin(phase) + 0.2 * std::sin(2 * phase) * std::exp(-t / 0.08));
}

void append_cycle(std::vector<double>& mix, size_t offset) {
    for (const Note& note : kCycleNotes) {
        const size_t first = offset + static_cast<size_t>(note.start * kSampleRate);
        const size_t length = static_cast<size_t>(6 * kNoteDecaySeconds * kSampleRate);
        for (size_t i = 0; i < length && first + i < mix.size(); ++i) {
            mix[first + i] += note_sample(note.frequency, static_cast<double>(i) / kSampleRate);
        }
    }
}

void put_le(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void put_tag(std::vector<unsigned char>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

}  // namespace

std::vector<int16_t> render_ring() {
    const size_t cycle_samples = static_cast<size_t>(kCycleSeconds * kSampleRate);
    std::vector<double> mix(cycle_samples * kCycles, 0.0);
    for (int cycle = 0; cycle < kCycles; ++cycle) append_cycle(mix, cycle * cycle_samples);

    double loudest = 0;
    for (double v : mix) loudest = std::max(loudest, std::abs(v));
    const double scale = loudest > 0 ? kPeak * 32767 / loudest : 0;

    std::vector<int16_t> samples;
    samples.reserve(mix.size());
    for (double v : mix) samples.push_back(static_cast<int16_t>(std::lround(v * scale)));
    return samples;
}

std::vector<unsigned char> encode_wave(const std::vector<int16_t>& samples, int sample_rate) {
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    put_le(out, 36 + data_bytes, 4);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, static_cast<uint32_t>(sample_rate), 4);
    put_le(out, static_cast<uint32_t>(sample_rate * 2), 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    put_tag(out, "data");
    put_le(out, data_bytes, 4);
    for (int16_t s : samples) put_le(out, static_cast<uint16_t>(s), 2);
    return out;
}

}  // namespace ringtone
