// Media ports of the peer: a sine tone it sends into its calls, and a detector that listens
// to one call for a frequency.
#pragma once

#include <atomic>
#include <functional>

#include "sua/sua.h"

namespace sua_peer {

constexpr unsigned kToneRate = 8000;
constexpr unsigned kToneFrame = 160;  // 20 ms

class ToneSource : public sua::MediaPort {
public:
    explicit ToneSource(double hz) : hz_(hz) {}
    unsigned clock_rate() const override { return kToneRate; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return kToneFrame; }
    bool get_frame(int16_t* samples) override;
    void put_frame(const int16_t*) override {}

private:
    double hz_;
    unsigned long position_ = 0;
};

// Reports when `hz` comes to dominate the audio for a run of frames: once, and again each time
// it comes back after a run of frames without it.
class ToneDetector : public sua::MediaPort {
public:
    ToneDetector(double hz, std::function<void()> on_detected)
        : hz_(hz), on_detected_(std::move(on_detected)) {}
    unsigned clock_rate() const override { return kToneRate; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return kToneFrame; }
    bool get_frame(int16_t*) override { return false; }
    void put_frame(const int16_t* samples) override;

private:
    double hz_;
    std::function<void()> on_detected_;
    unsigned run_ = 0;  // frames in a row with the tone, or without it once reported
    bool reported_ = false;
};

// Share of the frame's energy at hz (Goertzel), 0..1.
double tone_share(const int16_t* samples, unsigned count, double hz, unsigned rate);

}  // namespace sua_peer
