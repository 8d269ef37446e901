#include "sua/media/rtp_receiver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "sua/thread_start.h"

namespace sua::media {
namespace {

constexpr size_t kMaxDatagram = 2048;

}  // namespace

RtpReceiver::RtpReceiver() : wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RtpReceiver::~RtpReceiver() {
    stop();
    if (wake_fd_ >= 0) close(wake_fd_);
}

void RtpReceiver::start() {
    if (running_.exchange(true)) return;
    thread_ = start_thread([this] {
        while (running_) poll_once(-1);
    });
}

void RtpReceiver::stop() {
    if (!running_.exchange(false)) return;
    wake();
    thread_.join();
}

void RtpReceiver::add(const RtpTransport* transport) {
    std::lock_guard lock(mutex_);
    watched_[transport];
    watched_changed_ = true;
    wake();
}

void RtpReceiver::remove(const RtpTransport* transport) {
    std::lock_guard lock(mutex_);
    watched_.erase(transport);
    watched_changed_ = true;
    wake();
}

void RtpReceiver::attach(const RtpTransport* transport, std::shared_ptr<PacketSink> sink) {
    std::lock_guard lock(mutex_);
    if (!watched_.count(transport)) watched_changed_ = true;
    watched_[transport] = std::move(sink);
    if (watched_changed_) wake();
}

void RtpReceiver::detach(const RtpTransport* transport) {
    std::lock_guard lock(mutex_);
    auto found = watched_.find(transport);
    if (found != watched_.end()) found->second.reset();
}

void RtpReceiver::wake() {
    uint64_t one = 1;
    if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
}

void RtpReceiver::rebuild_poll_set() {
    poll_set_.clear();
    poll_owners_.clear();
    poll_set_.push_back({wake_fd_, POLLIN, 0});
    poll_owners_.emplace_back(nullptr, false);
    for (const auto& [transport, sink] : watched_) {
        poll_set_.push_back({transport->rtp.fd(), POLLIN, 0});
        poll_owners_.emplace_back(transport, false);
        poll_set_.push_back({transport->rtcp.fd(), POLLIN, 0});
        poll_owners_.emplace_back(transport, true);
    }
    watched_changed_ = false;
}

void RtpReceiver::poll_once(int timeout_ms) {
    {
        std::lock_guard lock(mutex_);
        if (watched_changed_) rebuild_poll_set();
    }
    if (poll(poll_set_.data(), poll_set_.size(), timeout_ms) <= 0) return;
    if (poll_set_[0].revents & POLLIN) {
        uint64_t count;
        (void)!read(wake_fd_, &count, sizeof count);
    }
    for (size_t i = 1; i < poll_set_.size(); ++i)
        if (poll_set_[i].revents & POLLIN) drain(poll_owners_[i].first, poll_owners_[i].second);
}

void RtpReceiver::drain(const RtpTransport* transport, bool rtcp) {
    uint8_t buffer[kMaxDatagram];
    for (;;) {
        std::shared_ptr<PacketSink> sink;
        long got;
        {
            // The transport may have been removed since the poll began.
            std::lock_guard lock(mutex_);
            auto found = watched_.find(transport);
            if (found == watched_.end()) return;
            const UdpSocket& socket = rtcp ? transport->rtcp : transport->rtp;
            got = socket.receive(buffer, sizeof buffer);
            if (got < 0) return;
            sink = found->second;
        }
        if (!sink) continue;
        if (rtcp) {
            sink->on_rtcp(buffer, static_cast<size_t>(got));
        } else {
            sink->on_rtp(buffer, static_cast<size_t>(got));
        }
    }
}

}  // namespace sua::media
