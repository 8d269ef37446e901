#include "sua/media/rtp_receiver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

#include "sua/thread_start.h"

namespace sua::media {
namespace {

constexpr int kPollMillis = 100;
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
        while (running_) poll_once(kPollMillis);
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
    wake();
}

void RtpReceiver::remove(const RtpTransport* transport) {
    std::lock_guard lock(mutex_);
    watched_.erase(transport);
    wake();
}

void RtpReceiver::attach(const RtpTransport* transport, std::shared_ptr<PacketSink> sink) {
    std::lock_guard lock(mutex_);
    watched_[transport] = std::move(sink);
    wake();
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

void RtpReceiver::poll_once(int timeout_ms) {
    std::vector<pollfd> fds;
    std::vector<std::pair<const RtpTransport*, bool>> owners;
    {
        std::lock_guard lock(mutex_);
        fds.push_back({wake_fd_, POLLIN, 0});
        owners.emplace_back(nullptr, false);
        for (const auto& [transport, sink] : watched_) {
            fds.push_back({transport->rtp.fd(), POLLIN, 0});
            owners.emplace_back(transport, false);
            fds.push_back({transport->rtcp.fd(), POLLIN, 0});
            owners.emplace_back(transport, true);
        }
    }
    if (poll(fds.data(), fds.size(), timeout_ms) <= 0) return;
    if (fds[0].revents & POLLIN) {
        uint64_t count;
        (void)!read(wake_fd_, &count, sizeof count);
    }
    for (size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents & POLLIN) drain(owners[i].first, owners[i].second);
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
