#pragma once

#include <cstdint>
#include <vector>

namespace ringtone {

inline constexpr int kSampleRate = 8000;

// About six seconds of a soft chime pattern, mono 16-bit, meant to be played in a loop:
// both cycles fade out fully so the loop point never clicks.
std::vector<int16_t> render_ring();

// A RIFF WAVE file (PCM, mono, 16-bit) holding the samples.
std::vector<unsigned char> encode_wave(const std::vector<int16_t>& samples, int sample_rate);

}  // namespace ringtone
