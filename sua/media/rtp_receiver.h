// The media thread: waits on every RTP and RTCP socket and hands each packet to the
// stream attached to its transport; packets for a transport without a stream are dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "sua/media/rtp_transport.h"

namespace sua::media {

class PacketSink {
public:
    virtual ~PacketSink() = default;
    virtual void on_rtp(const uint8_t* packet, size_t len) = 0;
    virtual void on_rtcp(const uint8_t* packet, size_t len) = 0;
};

class RtpReceiver {
public:
    RtpReceiver();
    ~RtpReceiver();
    RtpReceiver(const RtpReceiver&) = delete;
    RtpReceiver& operator=(const RtpReceiver&) = delete;

    void start();
    void stop();

    void add(const RtpTransport* transport);
    void remove(const RtpTransport* transport);
    // After detach returns no new packet reaches the sink; one being handled may finish.
    void attach(const RtpTransport* transport, std::shared_ptr<PacketSink> sink);
    void detach(const RtpTransport* transport);

    // Waits up to timeout_ms and hands on every waiting packet (the thread's loop body).
    void poll_once(int timeout_ms);

private:
    void drain(const RtpTransport* transport, bool rtcp);
    void wake();

    std::mutex mutex_;
    // Every watched transport and the sink of its packets (none: dropped).
    std::map<const RtpTransport*, std::shared_ptr<PacketSink>> watched_;
    int wake_fd_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace sua::media
