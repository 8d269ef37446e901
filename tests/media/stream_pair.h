// Two streams on loopback sockets facing each other, driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "sua/media/rtp_receiver.h"
#include "sua/media/rtp_transport.h"
#include "sua/media/stream.h"

namespace media_test {

using namespace sua::media;

struct StreamEnd {
    std::unique_ptr<RtpTransport> transport;
    std::shared_ptr<Stream> stream;
    std::vector<int> digits;
};

class StreamPair {
public:
    // The same codec both ways; adjust `config` before open() for anything else.
    StreamPair(CodecKind codec, bool red, int payload_type) {
        std::vector<std::unique_ptr<RtpTransport>> transports;
        EXPECT_EQ(bind_rtp_transports("127.0.0.1", 0, 2, &transports), sua::SUCCESS);
        a.transport = std::move(transports[0]);
        b.transport = std::move(transports[1]);
        config.codec = codec;
        config.red = red;
        config.tx_payload_type = payload_type;
        config.rx_payload_type = payload_type;
    }

    void open() {
        a.stream = make_end(a, b);
        b.stream = make_end(b, a);
    }

    // One frame time: each end sends, the network is drained, each end plays out.
    void step(const int16_t* to_b, int16_t* heard_by_b, const int16_t* to_a = nullptr, int16_t* heard_by_a = nullptr) {
        std::vector<int16_t> silence(kStreamFrameSamples, 0), ignored(kStreamFrameSamples);
        a.stream->put_frame(to_b ? to_b : silence.data());
        b.stream->put_frame(to_a ? to_a : silence.data());
        deliver();
        b.stream->get_frame(heard_by_b ? heard_by_b : ignored.data());
        a.stream->get_frame(heard_by_a ? heard_by_a : ignored.data());
    }

    // Hands every packet waiting on either socket to its stream. Loopback delivery is
    // immediate; a socket that has nothing gets one short wait in case the kernel lags.
    void deliver() {
        for (StreamEnd* end : {&a, &b}) {
            uint8_t buffer[2048];
            bool received = false;
            for (;;) {
                long got = end->transport->rtp.receive(buffer, sizeof buffer);
                if (got < 0) {
                    pollfd fd{end->transport->rtp.fd(), POLLIN, 0};
                    if (received || poll(&fd, 1, 20) <= 0) break;
                    received = true;
                    continue;
                }
                received = true;
                end->stream->on_rtp(buffer, static_cast<size_t>(got));
            }
        }
    }

    StreamConfig config;
    StreamEnd a;
    StreamEnd b;

private:
    std::shared_ptr<Stream> make_end(StreamEnd& self, StreamEnd& peer) {
        StreamConfig own = config;
        own.remote_rtp = *make_socket_address("127.0.0.1", peer.transport->rtp.local_port());
        own.remote_rtcp = *make_socket_address("127.0.0.1", peer.transport->rtcp.local_port());
        return std::make_shared<Stream>(
            self.transport->rtp, own, [&self](int digit) { self.digits.push_back(digit); }, &self.transport->rtcp);
    }
};

}  // namespace media_test
