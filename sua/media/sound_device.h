// What drives the bridge: PortAudio streams while the sound device is needed, otherwise a
// null clock thread ticking every frame time, so calls, tones and recordings keep working. The
// device is needed while a connection starts or ends at slot 0, or while it is held (the level
// meters); a keeper thread opens it then and closes it, with the sound system, a few seconds
// after the last use, so an idle phone sleeps and holds no sound server. The null clock sleeps
// while the bridge holds no port but the device's. A device that goes away while open hands the
// bridge to the null clock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "sua/media/conf_bridge.h"
#include "sua/media/echo_canceller.h"
#include "sua/media/sound_stream.h"
#include "sua/media/sound_system.h"
#include "sua/sua.h"

namespace sua::media {

class SoundDevice {
public:
    struct InUse {
        int capture = -1;  // -1: no device of that direction
        int playback = -1;
        bool operator==(const InUse&) const = default;
    };

    SoundDevice(ConfBridge& bridge, unsigned ec_tail_ms);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Chooses the devices (-1: the default of a direction), opened whenever the device is needed.
    // Choosing again the devices that already run leaves their stream alone.
    void open(int capture_dev, int playback_dev);
    // The bridge runs on the null clock alone.
    void open_null();
    // Ends the keeper, which closes the stream. False when the keeper did not end within a moment
    // (stuck inside a sound server that does not answer): it is left to end by itself, and this
    // device and its bridge must then stay for the rest of the process.
    bool close();
    // Keeps the device open while nothing is connected to it.
    void hold(bool held);
    // The devices the bridge runs on, or will run on once the keeper follows the choice or the
    // device is next needed, defaults resolved to the device they stand for; -1 for a direction
    // with none (the null clock, a device that went away or stalled). Never waits on the server.
    InUse in_use() const;

private:
    using Clock = std::chrono::steady_clock;
    // What the keeper watches in an open stream.
    struct Progress {
        unsigned frames = 0;
        Clock::time_point moved;
    };

    // One frame time of the bridge, with echo cancellation around slot 0 (the device path).
    void process(const int16_t* capture, int16_t* playback);
    void start_keeper();
    void wake_keeper();
    void keep_device();
    bool wanted() const;
    void set_lost(bool lost);
    void retry_later();
    void finish_keeping();
    void follow_choice();
    bool open_wanted_stream();
    void watch_stream(Progress& progress);
    void close_unused_stream();
    void stop_idle_sound_system(Clock::time_point unused_since);
    std::optional<Clock::time_point> next_check(Clock::time_point unused_since, bool wanted) const;
    void leave_stream_behind(SoundSystemUse& system);
    void close_stream_left_behind_once_ended();
    bool open_hardware(const InUse& asked);
    void close_stream();
    bool stream_active() const;
    bool stalled() const;
    void set_stalled(bool stalled);
    void reopen_ended_stream();
    bool needs_servers_periods(const Progress& progress, Clock::time_point now) const;
    void reopen_with_servers_periods();
    void start_null_clock();
    void stop_null_clock();
    void run_null_clock();

    ConfBridge& bridge_;
    unsigned ec_tail_ms_;
    std::unique_ptr<EchoCanceller> echo_;
    std::vector<int16_t> cleaned_;
    // Guards the choice and what the keeper tells of the device. Never held across a call into the
    // sound system, which a stalled sound server can make wait for ever: the window asks under it.
    mutable std::mutex mutex_;
    InUse asked_;  // as open() was asked, -1 for a default
    bool null_only_ = false;
    bool held_ = false;
    bool lost_ = false;     // the chosen devices would not open: tried again at retry_at_
    Clock::time_point retry_at_;
    Clock::duration retry_delay_{};
    bool stalled_ = false;  // open, but no callback for seconds: the null clock stands in
    // The keeper's alone: it alone opens and closes.
    std::unique_ptr<SoundStream> stream_;
    InUse open_;  // the devices of stream_
    // Frame periods until a server shows that it plays none; its own periods from then on.
    SoundStream::Periods periods_ = SoundStream::Periods::kFrame;
    // A stalled stream its server would not let close; no other opens until it has ended, so that
    // a server that never answers again costs one stream, not one for each use.
    std::unique_ptr<SoundStream> left_behind_;
    std::atomic<bool> clock_running_{false};
    std::thread clock_;
    std::mutex keeper_mutex_;
    std::condition_variable keeper_wake_;
    bool keeping_ = false;
    bool keeper_woken_ = false;
    bool keeper_ended_ = false;
    std::condition_variable keeper_end_;
    std::thread keeper_;
    // Set by close(): a stream or null clock that outlives it (its keeper left behind) no longer
    // reaches the bridge's ports, which are going.
    std::atomic<bool> closed_{false};
    std::atomic<unsigned> frames_{0};  // frame times the stream has called back for
};

}  // namespace sua::media
