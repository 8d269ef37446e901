// Joins a port of any clock rate and frame size to the bridge's frames: resamples with
// speexdsp and buffers the difference in frame sizes both ways.
#pragma once

#include <cstdint>
#include <vector>

#include "sua/media/resampler.h"
#include "sua/sua.h"

namespace sua::media {

class PortAdapter {
public:
    PortAdapter(MediaPort* port, unsigned bridge_rate, unsigned bridge_frame, unsigned quality);

    MediaPort* port() const { return port_; }
    // One bridge frame from the port; false when the port gave only silence.
    bool get(int16_t* frame);
    // One bridge frame to the port.
    void put(const int16_t* frame);

private:
    MediaPort* port_;
    unsigned bridge_frame_;
    unsigned port_frame_;
    Resampler to_bridge_;
    Resampler to_port_;
    std::vector<int16_t> from_port_;  // bridge-rate samples not yet taken
    std::vector<int16_t> towards_port_;  // port-rate samples not yet given
    std::vector<int16_t> scratch_;
    bool buffered_audible_ = false;
};

}  // namespace sua::media
