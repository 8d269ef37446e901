// Received RTP, RED packets among them, through the header decoder and a stream's receive
// path; the input's first byte picks the codec.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sua/media/rtp_packet.h"
#include "sua/media/stream.h"

namespace {

using namespace sua::media;

struct Receivers {
    UdpSocket socket;  // never bound: nothing is sent
    std::vector<std::shared_ptr<Stream>> streams;

    Receivers() {
        struct Kind {
            CodecKind codec;
            bool red;
            int payload_type;
        };
        for (Kind kind : {Kind{CodecKind::G729, true, 104}, Kind{CodecKind::G729, false, 18},
                          Kind{CodecKind::Pcmu, false, 0}, Kind{CodecKind::Pcma, false, 8}}) {
            StreamConfig config;
            config.codec = kind.codec;
            config.red = kind.red;
            config.tx_payload_type = config.rx_payload_type = kind.payload_type;
            streams.push_back(std::make_shared<Stream>(socket, config, [](int) {}));
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Receivers receivers;
    if (size == 0) return 0;
    RtpPacketView view;
    if (decode_rtp(data + 1, size - 1, &view) == sua::SUCCESS) {
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < view.payload_len; ++i) sink = sink ^ view.payload[i];
        for (size_t i = 1; i <= view.red_block_len; ++i) sink = sink ^ view.payload[-static_cast<ptrdiff_t>(i)];
    }
    Stream& stream = *receivers.streams[data[0] % receivers.streams.size()];
    stream.on_rtp(data + 1, size - 1);
    int16_t pcm[kStreamFrameSamples];
    stream.get_frame(pcm);
    return 0;
}
