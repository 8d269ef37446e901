// Records what the bridge sends it into a 16-bit PCM mono WAV file at the bridge rate.
// The header is rewritten with every write, so the file is whole whenever it is closed.
#pragma once

#include <memory>
#include <string>

#include "sua/sua.h"

struct sf_private_tag;

namespace sua::media {

class WavRecorder : public MediaPort {
public:
    // max_bytes 0: no limit. E_INVALID_ARG when the file cannot be created.
    static Status create(const std::string& path, unsigned clock_rate, unsigned samples_per_frame,
                         long max_bytes, std::unique_ptr<WavRecorder>* recorder);
    ~WavRecorder() override;

    unsigned clock_rate() const override { return clock_rate_; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return samples_per_frame_; }
    bool get_frame(int16_t*) override { return false; }
    void put_frame(const int16_t* samples) override;

private:
    WavRecorder(sf_private_tag* file, unsigned clock_rate, unsigned samples_per_frame, long max_bytes);

    sf_private_tag* file_;
    unsigned clock_rate_;
    unsigned samples_per_frame_;
    long max_bytes_;
    long written_bytes_ = 0;
};

}  // namespace sua::media
