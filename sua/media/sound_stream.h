// The sound device's PortAudio streams, one for each direction. A full-duplex stream waits on
// both devices in one thread, and on a sound server's ALSA plugin that thread spins: the side
// that is ready keeps poll() returning while the other has less than a frame to give. Streams of
// their own each sleep on their device; the playback side drives the frame, with what the
// capture side queued.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace sua::media {

// The names of the threads that call back for each direction.
inline constexpr char kCaptureThreadName[] = "sound capture";
inline constexpr char kPlaybackThreadName[] = "sound playback";

class SoundStream {
public:
    // One frame time: `capture` nullptr for silence (no capture device, or none queued yet),
    // `playback` nullptr without a playback device.
    using FrameHandler = std::function<void(const int16_t* capture, int16_t* playback)>;
    // The periods the streams ask of the server: one frame each, so that each thread wakes once a
    // frame; or the server's own, for a server whose small periods never make up a whole frame
    // (its playback side would never call back).
    enum class Periods { kFrame, kServers };

    // Opens and starts the streams of the devices that are not -1; nullptr when one will not.
    // Only while the sound system is in use.
    static std::unique_ptr<SoundStream> open(int capture_dev, int playback_dev, unsigned clock_rate,
                                             unsigned frame_samples, Periods periods, FrameHandler on_frame);
    // Stops and closes what is still open; only a stream that is ended or was never cut off
    // may be closed, as closing waits for its thread.
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Every direction still runs.
    bool active() const;
    // No direction runs: closing waits for nothing.
    bool ended() const;
    // No more frames reach the handler; each direction ends at its next callback.
    void cut_off();
    // The capture side has called back and the playback side never has.
    bool captures_without_playing() const;

    struct Link;

private:
    SoundStream() = default;
    bool start(int capture_dev, int playback_dev, unsigned clock_rate, unsigned frame_samples, Periods periods);

    void* capture_ = nullptr;  // PaStream*
    void* playback_ = nullptr;
    std::unique_ptr<Link> link_;
};

}  // namespace sua::media
