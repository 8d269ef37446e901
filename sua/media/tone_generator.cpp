/*
 * Plays DTMF digits as sample frames. play_digits turns each digit into a pending tone holding its
 * two frequencies, sample counts and amplitude. get_frame then walks the queue one sample at a
 * time, dropping tones whose on and off time has elapsed. One mutex guards the queue against
 * concurrent play_digits, stop and busy calls.
 */
#include "sua/media/tone_generator.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace sua::media {
namespace {

// The keypad is laid out row by row, four keys per row.
constexpr char kKeypad[] = "123A456B789C*0#D";
constexpr double kRowHz[4] = {697, 770, 852, 941};
constexpr double kColumnHz[4] = {1209, 1336, 1477, 1633};

// Converts milliseconds to samples, for example 100 ms at 8000 Hz gives 800; zero or negative
// gives none.
unsigned samples_of(short msec, unsigned clock_rate) {
    return msec > 0 ? static_cast<unsigned>(msec) * clock_rate / 1000 : 0;
}

}  // namespace

bool dtmf_frequencies(char digit, double* low_hz, double* high_hz) {
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
    // '\0' is excluded because strchr would match the terminator. For example, '5' sits at index
    // 5, which gives row 1 (770 Hz) and column 1 (1336 Hz).
    const char* found = upper != '\0' ? std::strchr(kKeypad, upper) : nullptr;
    if (!found) return false;
    auto index = found - kKeypad;
    *low_hz = kRowHz[index / 4];
    *high_hz = kColumnHz[index % 4];
    return true;
}

ToneGenerator::ToneGenerator(unsigned clock_rate, unsigned samples_per_frame)
    : clock_rate_(clock_rate), samples_per_frame_(samples_per_frame) {}

Status ToneGenerator::play_digits(const ToneDigit* digits, unsigned count) {
    std::vector<Pending> tones;
    for (unsigned i = 0; i < count; ++i) {
        Pending tone{};
        // Every digit is checked before any are queued, so a bad character queues nothing.
        if (!dtmf_frequencies(digits[i].digit, &tone.low_hz, &tone.high_hz)) return E_INVALID_DTMF;
        tone.on_samples = samples_of(digits[i].on_msec, clock_rate_);
        tone.off_samples = samples_of(digits[i].off_msec, clock_rate_);
        short volume = digits[i].volume > 0 ? digits[i].volume : kDefaultVolume;
        // Each sine gets half the volume, so their sum peaks at the volume.
        tone.amplitude = volume / 2.0;
        tones.push_back(tone);
    }
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.end(), tones.begin(), tones.end());
    return SUCCESS;
}

void ToneGenerator::stop() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

bool ToneGenerator::busy() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

int16_t ToneGenerator::next_sample(Pending& tone) const {
    // The position advances through the off time too, when the sample is silence; the phase starts
    // at zero for each digit.
    unsigned position = tone.position++;
    if (position >= tone.on_samples) return 0;
    double t = static_cast<double>(position) / clock_rate_;
    double value = tone.amplitude * (std::sin(2 * std::numbers::pi * tone.low_hz * t) +
                                     std::sin(2 * std::numbers::pi * tone.high_hz * t));
    return static_cast<int16_t>(std::lround(value));
}

void ToneGenerator::drop_finished() {
    while (!queue_.empty() && queue_.front().position >= queue_.front().on_samples + queue_.front().off_samples)
        queue_.pop_front();
}

bool ToneGenerator::get_frame(int16_t* samples) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    for (unsigned i = 0; i < samples_per_frame_; ++i) {
        // Dropping before each sample lets the next digit start mid-frame, and the frame is padded
        // with zeros if the queue runs out.
        drop_finished();
        samples[i] = queue_.empty() ? 0 : next_sample(queue_.front());
    }
    // Dropping after the last sample lets busy() turn false as soon as the final tone ends.
    drop_finished();
    return true;
}

}  // namespace sua::media
