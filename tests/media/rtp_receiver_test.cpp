/*
 * Checks that RtpReceiver's thread passes each datagram to the attached PacketSink, calling on_rtp
 * or on_rtcp depending on which socket of the transport it came in on. Sockets registered after
 * the thread has started waiting must be heard as well. CountingSink counts atomically because its
 * callbacks run on the receiver thread, and wait_for polls those counters against a deadline.
 */
#include "sua/media/rtp_receiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace sua::media {
namespace {

class CountingSink : public PacketSink {
public:
    void on_rtp(const uint8_t*, size_t) override { ++rtp; }
    void on_rtcp(const uint8_t*, size_t) override { ++rtcp; }
    std::atomic<int> rtp{0};
    std::atomic<int> rtcp{0};
};

// Polls every 5 ms for up to 10 s and then compares once more, so a packet arriving at the last
// moment still counts.
bool wait_for(const std::atomic<int>& count, int at_least) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count < at_least && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return count >= at_least;
}

// The thread sleeps until a packet comes; sockets added while it sleeps must be heard too.
TEST(RtpReceiver, HearsSocketsAddedWhileItSleeps) {
    RtpReceiver receiver;
    receiver.start();
    // Gives the thread time to be waiting before the transport is added.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::unique_ptr<RtpTransport>> transports;
    ASSERT_EQ(bind_rtp_transports("127.0.0.1", 0, 1, &transports), SUCCESS);
    const RtpTransport* transport = transports[0].get();
    auto sink = std::make_shared<CountingSink>();
    receiver.add(transport);
    receiver.attach(transport, sink);

    UdpSocket sender;
    ASSERT_EQ(sender.bind("127.0.0.1", 0), SUCCESS);
    // Only the first byte is set, marking RTP version 2.
    const uint8_t packet[12] = {0x80};
    sender.send_to(packet, sizeof packet, *make_socket_address("127.0.0.1", transport->rtp.local_port()));
    sender.send_to(packet, sizeof packet, *make_socket_address("127.0.0.1", transport->rtcp.local_port()));
    EXPECT_TRUE(wait_for(sink->rtp, 1));
    EXPECT_TRUE(wait_for(sink->rtcp, 1));

    // The transport is removed before the thread stops.
    receiver.remove(transport);
    receiver.stop();
}

}  // namespace
}  // namespace sua::media
