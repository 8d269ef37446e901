// The media thread: sleeps on every RTP and RTCP socket until a packet comes (or the set of
// sockets changes) and hands each packet to the stream attached to its transport; packets
// for a transport without a stream are dropped.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

    // Waits up to timeout_ms (-1: until something comes) and hands on every waiting packet
    // (the thread's loop body).
    void poll_once(int timeout_ms);

private:
    void rebuild_poll_set();
    void drain(const RtpTransport* transport, bool rtcp);
    void wake();

    std::mutex mutex_;
    // Every watched transport and the sink of its packets (none: dropped).
    std::map<const RtpTransport*, std::shared_ptr<PacketSink>> watched_;
    bool watched_changed_ = true;
    // What poll() waits on, rebuilt only when watched_ changes: the wake-up first, then the
    // RTP and RTCP socket of each transport. Only the polling thread touches them.
    std::vector<pollfd> poll_set_;
    std::vector<std::pair<const RtpTransport*, bool>> poll_owners_;  // transport, is RTCP
    int wake_fd_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace sua::media
