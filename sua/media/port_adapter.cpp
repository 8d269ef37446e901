/*
 * Adapts one port of its own rate and frame size to the bridge's frames in both directions. get
 * pulls whole port frames, resamples them into from_port_ until a bridge frame is there, then
 * hands one out; put resamples one bridge frame into towards_port_ and gives the port as many
 * whole port frames as that holds. Leftover samples wait in those buffers for the next call.
 */
#include "sua/media/port_adapter.h"

#include <algorithm>

namespace sua::media {

PortAdapter::PortAdapter(MediaPort* port, unsigned bridge_rate, unsigned bridge_frame, unsigned quality)
    : port_(port),
      bridge_frame_(bridge_frame),
      port_frame_(port->samples_per_frame()),
      to_bridge_(port->clock_rate(), bridge_rate, quality),
      to_port_(bridge_rate, port->clock_rate(), quality),
      scratch_(port->samples_per_frame()) {}

bool PortAdapter::get(int16_t* frame) {
    bool audible = false;
    bool pulled = false;
    // For example, at equal rates with 240-sample port frames and 160-sample bridge frames, if
    // each pull adds 240 samples: the first get pulls once and keeps 80, the second pulls again
    // and keeps 160, the third pulls nothing.
    while (from_port_.size() < bridge_frame_) {
        bool port_audible = port_->get_frame(scratch_.data());
        if (!port_audible) std::fill(scratch_.begin(), scratch_.end(), int16_t{0});
        to_bridge_.process(scratch_.data(), port_frame_, &from_port_);
        audible = audible || port_audible;
        pulled = true;
    }
    // A frame made only of samples pulled earlier reuses the audibility recorded then.
    if (!pulled) audible = buffered_audible_;
    buffered_audible_ = audible;
    std::copy_n(from_port_.begin(), bridge_frame_, frame);
    from_port_.erase(from_port_.begin(), from_port_.begin() + bridge_frame_);
    return audible;
}

void PortAdapter::put(const int16_t* frame) {
    to_port_.process(frame, bridge_frame_, &towards_port_);
    size_t given = 0;
    // For example with 160-sample bridge frames and 240-sample port frames: the first put gives
    // nothing and keeps 160, the second has 320, gives one frame and keeps 80.
    while (towards_port_.size() - given >= port_frame_) {
        port_->put_frame(towards_port_.data() + given);
        given += port_frame_;
    }
    towards_port_.erase(towards_port_.begin(), towards_port_.begin() + given);
}

}  // namespace sua::media
