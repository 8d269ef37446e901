#include "sua/media/resampler.h"

#include <speex/speex_resampler.h>

#include <algorithm>

namespace sua::media {

Resampler::Resampler(unsigned from_rate, unsigned to_rate, unsigned quality)
    : from_rate_(from_rate), to_rate_(to_rate) {
    if (from_rate == to_rate) return;
    if (to_rate == 2 * from_rate) {
        doubler_ = std::make_unique<HalfbandUpsampler>();
        return;
    }
    if (from_rate == 2 * to_rate) {
        halver_ = std::make_unique<HalfbandDownsampler>();
        return;
    }
    int error = 0;
    state_ = speex_resampler_init(1, from_rate, to_rate, static_cast<int>(std::min(quality, 10u)), &error);
    if (state_) speex_resampler_skip_zeros(state_);
}

Resampler::~Resampler() {
    if (state_) speex_resampler_destroy(state_);
}

void Resampler::process(const int16_t* in, unsigned count, std::vector<int16_t>* out) {
    size_t start = out->size();
    if (doubler_) {
        out->resize(start + 2 * size_t{count});
        doubler_->process(in, count, out->data() + start);
    } else if (halver_) {
        out->resize(start + count / 2 + 1);
        out->resize(start + halver_->process(in, count, out->data() + start));
    } else if (state_) {
        spx_uint32_t room = static_cast<spx_uint32_t>(static_cast<uint64_t>(count) * to_rate_ / from_rate_ + 16);
        out->resize(start + room);
        spx_uint32_t in_len = count;
        spx_uint32_t out_len = room;
        speex_resampler_process_int(state_, 0, in, &in_len, out->data() + start, &out_len);
        out->resize(start + out_len);
    } else {
        out->insert(out->end(), in, in + count);
    }
}

}  // namespace sua::media
