#include "sua/media/sound_device.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "sua/log.h"
#include "sua/media/sound_system.h"
#include "sua/media/stderr_silencer.h"
#include "sua/thread_start.h"

namespace sua::media {
namespace {

constexpr char kLogSender[] = "sound_device";
// The null clock gives up catching up after this many late frames.
constexpr int kMaxLateFrames = 5;
// How often an open stream is checked for a device that went away: a stall takes seconds to
// tell anyway, and a rarer check keeps the keeper asleep through a call.
constexpr std::chrono::milliseconds kWatchPeriod(1000);
// How often a stream left behind is checked while a use waits for it to end.
constexpr std::chrono::milliseconds kLeftBehindCheck(100);
// A stream that has not called back for this long has lost its device.
constexpr std::chrono::seconds kStallLimit(3);
// A stream whose capture side moves and whose playback side has not called back by then is
// taken for one on a server that never offers a whole frame to play (its periods are smaller).
constexpr std::chrono::seconds kFirstPlaybackLimit(1);
// The device and the sound system stay this long after their last use: key tones come in
// bursts, and opening takes the sound server a moment.
constexpr std::chrono::seconds kUnusedClose(3);
// A device that would not open is tried again after the first delay, then after twice as long
// each time up to the last: a sound server that restarts is back within seconds, and one that
// stays away costs a try every few seconds.
constexpr std::chrono::milliseconds kFirstRetry(250);
constexpr std::chrono::milliseconds kLastRetry(2000);
// How long closing waits for the keeper to close the stream; a keeper still inside the sound
// server then is left behind, so that quitting never waits on the server.
constexpr std::chrono::milliseconds kCloseLimit(500);

std::optional<std::chrono::steady_clock::time_point> earliest(std::optional<std::chrono::steady_clock::time_point> a,
                                                             std::chrono::steady_clock::time_point b) {
    return a ? std::min(*a, b) : b;
}

int valid_device(const SoundDeviceListing& listing, int dev, bool input) {
    if (dev < 0 || dev >= static_cast<int>(listing.devices.size())) return -1;
    const SndDevInfo& info = listing.devices[dev];
    return (input ? info.input_count : info.output_count) > 0 ? dev : -1;
}

// The devices a choice stands for, -1 for a direction without one.
SoundDevice::InUse resolve(const SoundDevice::InUse& asked, const SoundDeviceListing& listing) {
    const int capture = asked.capture >= 0 ? asked.capture : listing.default_capture;
    const int playback = asked.playback >= 0 ? asked.playback : listing.default_playback;
    return {valid_device(listing, capture, true), valid_device(listing, playback, false)};
}

}  // namespace

SoundDevice::SoundDevice(ConfBridge& bridge, unsigned ec_tail_ms)
    : bridge_(bridge), ec_tail_ms_(ec_tail_ms), cleaned_(bridge.frame_samples()) {
    bridge_.set_device_use_listener([this] { wake_keeper(); });
    set_sound_system_start_listener([this] { wake_keeper(); });
}

SoundDevice::~SoundDevice() {
    close();
    set_sound_system_start_listener({});
    bridge_.set_device_use_listener({});
}

void SoundDevice::open(int capture_dev, int playback_dev) {
    {
        std::lock_guard lock(mutex_);
        asked_ = {capture_dev, playback_dev};
        null_only_ = false;
        lost_ = false;
        retry_at_ = {};
        retry_delay_ = {};
    }
    start_keeper();
}

void SoundDevice::open_null() {
    {
        std::lock_guard lock(mutex_);
        null_only_ = true;
    }
    start_keeper();
}

void SoundDevice::hold(bool held) {
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    wake_keeper();
}

bool SoundDevice::close() {
    closed_ = true;
    std::unique_lock lock(keeper_mutex_);
    keeping_ = false;
    keeper_wake_.notify_all();
    if (!keeper_.joinable()) return true;
    if (!keeper_end_.wait_for(lock, kCloseLimit, [this] { return keeper_ended_; })) {
        keeper_.detach();
        log_write(2, kLogSender, "The sound server does not answer; the sound device is left to close by itself");
        return false;
    }
    lock.unlock();
    keeper_.join();
    return true;
}

void SoundDevice::start_keeper() {
    {
        std::lock_guard lock(keeper_mutex_);
        if (keeping_) {
            keeper_woken_ = true;
            keeper_wake_.notify_all();
            return;
        }
        keeping_ = true;
        keeper_woken_ = true;
        keeper_ended_ = false;
    }
    start_null_clock();
    keeper_ = start_thread([this] { keep_device(); });
}

void SoundDevice::wake_keeper() {
    {
        std::lock_guard lock(keeper_mutex_);
        keeper_woken_ = true;
    }
    keeper_wake_.notify_all();
}

// The one thread that opens and closes streams, so that neither the window nor the engine's
// threads wait on the sound server. It follows the choice of devices, opens the stream while the
// device is needed, watches it while it is open, and sleeps while nothing needs it. Once ended
// it closes the stream itself.
void SoundDevice::keep_device() {
    Progress progress;
    bool was_wanted = false;
    Clock::time_point unused_since = Clock::now();
    std::unique_lock lock(keeper_mutex_);
    while (keeping_) {
        keeper_woken_ = false;
        lock.unlock();
        const bool now_wanted = wanted();
        if (now_wanted) {
            // A device lost earlier is tried again at once by the next use.
            if (!was_wanted) set_lost(false);
            unused_since = Clock::now();
        }
        was_wanted = now_wanted;
        close_stream_left_behind_once_ended();
        follow_choice();
        if (now_wanted && !stream_ && open_wanted_stream()) progress = {frames_.load(), Clock::now()};
        if (stream_) {
            if (now_wanted || Clock::now() - unused_since < kUnusedClose) {
                watch_stream(progress);
            } else {
                close_unused_stream();
            }
        }
        if (!stream_) stop_idle_sound_system(unused_since);
        // Worked out before taking the keeper's lock, which the wakers take under theirs.
        const std::optional<Clock::time_point> next = next_check(unused_since, now_wanted);
        lock.lock();
        const auto woken = [this] { return keeper_woken_ || !keeping_; };
        if (next) {
            keeper_wake_.wait_until(lock, *next, woken);
        } else {
            keeper_wake_.wait(lock, woken);
        }
    }
    lock.unlock();
    finish_keeping();
}

void SoundDevice::finish_keeping() {
    close_stream();
    close_stream_left_behind_once_ended();
    // Still waiting on its server: closing would wait as long.
    static_cast<void>(left_behind_.release());
    stop_null_clock();
    {
        std::lock_guard lock(keeper_mutex_);
        keeper_ended_ = true;
    }
    keeper_end_.notify_all();
}

bool SoundDevice::wanted() const {
    {
        std::lock_guard lock(mutex_);
        if (null_only_) return false;
        if (held_) return true;
    }
    return bridge_.device_in_use();
}

void SoundDevice::set_lost(bool lost) {
    std::lock_guard lock(mutex_);
    lost_ = lost;
    if (!lost) {
        retry_at_ = {};
        retry_delay_ = {};
    }
}

void SoundDevice::retry_later() {
    std::lock_guard lock(mutex_);
    lost_ = true;
    retry_delay_ = retry_delay_ == Clock::duration{} ? Clock::duration(kFirstRetry)
                                                     : std::min<Clock::duration>(retry_delay_ * 2, kLastRetry);
    retry_at_ = Clock::now() + retry_delay_;
}

// A stream on devices that are no longer the choice is closed; reopening the same devices would
// break the sound for a moment for nothing.
void SoundDevice::follow_choice() {
    if (!stream_) return;
    std::optional<InUse> asked;
    {
        std::lock_guard lock(mutex_);
        if (!null_only_) asked = asked_;
    }
    if (asked && resolve(*asked, last_sound_device_listing()) == open_) return;
    close_stream();
    start_null_clock();
}

// The bridge waits while the stream opens, so that what is played to the device (a key tone)
// is not spent on the null clock meanwhile. While a stream is left behind the null clock goes on.
bool SoundDevice::open_wanted_stream() {
    InUse asked;
    bool was_lost = false;
    {
        std::lock_guard lock(mutex_);
        if (null_only_ || Clock::now() < retry_at_) return false;
        asked = asked_;
        was_lost = lost_;
    }
    if (left_behind_) return false;
    stop_null_clock();
    if (open_hardware(asked)) {
        if (was_lost) log_write(3, kLogSender, "The sound device is open again");
        set_lost(false);
        return true;
    }
    if (!was_lost)
        log_write(4, kLogSender, "No sound device could be opened; the bridge runs on its own clock until one opens");
    retry_later();
    start_null_clock();
    return false;
}

void SoundDevice::close_unused_stream() {
    close_stream();
    start_null_clock();
}

void SoundDevice::stop_idle_sound_system(Clock::time_point unused_since) {
    const Clock::time_point last_use = sound_system_last_use();
    if (last_use == Clock::time_point{}) return;
    if (Clock::now() - std::max(unused_since, last_use) >= kUnusedClose) sound_system_stop();
}

// Nothing to wait for while no stream is open or left behind and the sound system is stopped.
std::optional<SoundDevice::Clock::time_point> SoundDevice::next_check(Clock::time_point unused_since,
                                                                      bool wanted) const {
    if (left_behind_) return Clock::now() + (wanted ? kLeftBehindCheck : kWatchPeriod);
    if (stream_) return Clock::now() + kWatchPeriod;
    std::optional<Clock::time_point> next;
    const Clock::time_point last_use = sound_system_last_use();
    if (last_use != Clock::time_point{}) next = std::max(unused_since, last_use) + kUnusedClose;
    std::lock_guard lock(mutex_);
    if (wanted && lost_) next = earliest(next, retry_at_);
    return next;
}

bool SoundDevice::open_hardware(const InUse& asked) {
    SoundSystemUse system;
    if (!system) return false;
    StderrSilencer quiet;
    const InUse devices = resolve(asked, last_sound_device_listing());
    const bool has_capture = devices.capture >= 0;
    const bool has_playback = devices.playback >= 0;
    if (!has_capture && !has_playback) return false;
    if (ec_tail_ms_ > 0 && has_capture && has_playback)
        echo_ = std::make_unique<EchoCanceller>(bridge_.clock_rate(), bridge_.frame_samples(), ec_tail_ms_);
    stream_ =
        SoundStream::open(devices.capture, devices.playback, bridge_.clock_rate(), bridge_.frame_samples(), periods_,
                          [this](const int16_t* capture, int16_t* playback) { process(capture, playback); });
    if (!stream_) {
        echo_.reset();
        return false;
    }
    open_ = devices;
    return true;
}

void SoundDevice::close_stream() {
    if (stream_) {
        SoundSystemUse system(false);
        StderrSilencer quiet;
        if (stalled()) {
            leave_stream_behind(system);
        } else {
            stream_.reset();
        }
    }
    set_stalled(false);
    open_ = {};
    echo_.reset();
}

// Closing waits for the stream's threads, and a server that stalls or died under a stream can
// leave a thread waiting on the server for ever: the phone would hang with it. The stream is
// left open, cut off from this device, and closed once its threads have ended.
void SoundDevice::leave_stream_behind(SoundSystemUse& system) {
    stream_->cut_off();
    left_behind_ = std::move(stream_);
    system.keep_for_stream_left_behind();
    log_write(2, kLogSender, "The stalled sound stream is left open: its sound server may never let it close");
}

// A stream cut off ends at its next callback, once its server answers again.
void SoundDevice::close_stream_left_behind_once_ended() {
    if (!left_behind_) return;
    SoundSystemUse system(false);
    if (!left_behind_->ended()) return;
    {
        StderrSilencer quiet;
        left_behind_.reset();
    }
    system.release_stream_left_behind();
    log_write(3, kLogSender, "The sound stream left behind has ended and is closed");
}

SoundDevice::InUse SoundDevice::in_use() const {
    InUse asked;
    {
        std::lock_guard lock(mutex_);
        if (null_only_ || lost_ || stalled_) return {};
        asked = asked_;
    }
    return resolve(asked, last_sound_device_listing());
}

// A stream that ends by itself is opened again; a device that will not open leaves the bridge
// on the null clock, and is tried again while it is needed. A stream that stays open
// but stops calling back (a busy machine, a server that lost its devices) is kept: the null
// clock stands in until it calls back again.
void SoundDevice::watch_stream(Progress& progress) {
    const auto now = Clock::now();
    const unsigned frames = frames_.load();
    const bool calls_back = frames != progress.frames;
    if (calls_back) progress = {frames, now};
    if (!stream_active()) {
        reopen_ended_stream();
        progress = {frames_.load(), Clock::now()};
        return;
    }
    if (needs_servers_periods(progress, now)) {
        reopen_with_servers_periods();
        progress = {frames_.load(), Clock::now()};
        return;
    }
    if (calls_back && clock_running_) {
        stop_null_clock();
        set_stalled(false);
        log_write(3, kLogSender, "The sound device calls back again; the bridge runs on it");
    } else if (!clock_running_ && now - progress.moved >= kStallLimit) {
        log_write(3, kLogSender,
                  "The sound device has not moved for seconds (capture %d, playback %d); the bridge goes on "
                  "on its own clock until it moves again",
                  open_.capture, open_.playback);
        set_stalled(true);
        start_null_clock();
    }
}

// A stream can end by itself while its device stays (seen after an underrun on the sound
// server's ALSA plugin): it is opened again at once, and only a device that will not open is lost.
void SoundDevice::reopen_ended_stream() {
    const InUse ended = open_;
    InUse asked;
    {
        std::lock_guard lock(mutex_);
        asked = asked_;
    }
    // A direction still running on a stalled server is left behind; ended ones close at once.
    if (SoundSystemUse system(false); stream_->ended()) set_stalled(false);
    close_stream();
    stop_null_clock();
    if (!left_behind_ && open_hardware(asked)) {
        log_write(3, kLogSender, "The sound stream ended by itself and is open again");
        return;
    }
    log_write(2, kLogSender,
              "The sound device stopped (capture %d, playback %d): it went away or its sound server ended; the "
              "bridge goes on on its own clock and the device is tried again while it is needed",
              ended.capture, ended.playback);
    retry_later();
    start_null_clock();
}

// Not a stall: the server calls back, only never for a whole frame of playback.
bool SoundDevice::needs_servers_periods(const Progress& progress, Clock::time_point now) const {
    if (periods_ == SoundStream::Periods::kServers || now - progress.moved < kFirstPlaybackLimit) return false;
    SoundSystemUse system(false);
    return stream_->captures_without_playing();
}

void SoundDevice::reopen_with_servers_periods() {
    InUse asked;
    {
        std::lock_guard lock(mutex_);
        asked = asked_;
    }
    log_write(3, kLogSender,
              "The sound server plays no whole frame; the device is opened again with the server's "
              "own periods");
    periods_ = SoundStream::Periods::kServers;
    close_stream();
    if (open_hardware(asked)) return;
    log_write(2, kLogSender,
              "The sound device would not open again; the bridge goes on on its own clock and the "
              "device is tried again while it is needed");
    retry_later();
    start_null_clock();
}

bool SoundDevice::stream_active() const {
    SoundSystemUse system(false);
    return stream_ && stream_->active();
}

bool SoundDevice::stalled() const {
    std::lock_guard lock(mutex_);
    return stalled_;
}

void SoundDevice::set_stalled(bool stalled) {
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
}

void SoundDevice::start_null_clock() {
    if (clock_running_.exchange(true)) return;
    clock_ = start_thread([this] { run_null_clock(); });
}

void SoundDevice::stop_null_clock() {
    if (!clock_running_.exchange(false)) return;
    bridge_.wake_waiting_clock();
    clock_.join();
}

void SoundDevice::process(const int16_t* capture, int16_t* playback) {
    ++frames_;
    // A stalled stream that calls back again waits for the watch to hand the bridge back.
    if (clock_running_ || closed_) {
        if (playback) std::fill_n(playback, bridge_.frame_samples(), 0);
        return;
    }
    if (capture && echo_) {
        echo_->capture(capture, cleaned_.data());
        capture = cleaned_.data();
    }
    bridge_.tick(capture, playback);
    if (playback && echo_) echo_->playback(playback);
}

void SoundDevice::run_null_clock() {
    auto period = std::chrono::microseconds(1'000'000ull * bridge_.frame_samples() / bridge_.clock_rate());
    std::vector<int16_t> playback(bridge_.frame_samples());
    auto next = Clock::now();
    while (clock_running_ && !closed_) {
        bridge_.tick(nullptr, playback.data());
        // With no port to drive the clock sleeps; it starts afresh with the first one.
        if (bridge_.wait_for_ports([this] { return !clock_running_; })) {
            next = Clock::now();
            continue;
        }
        next += period;
        auto now = Clock::now();
        if (now - next > period * kMaxLateFrames) next = now;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace sua::media
