// The private sound server of these tests (sound_server.sh, started by ctest before them):
// what its speaker plays, a tone into its microphone, and the server's own controls.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sound_test {

class ChildProcess;

constexpr unsigned kRate = 16000;

// What the speaker (the null sink's monitor) plays from the object's start, mono at kRate.
class SpeakerRecorder {
public:
    // Returns once the recorder hears the speaker.
    SpeakerRecorder();
    ~SpeakerRecorder();
    SpeakerRecorder(const SpeakerRecorder&) = delete;
    SpeakerRecorder& operator=(const SpeakerRecorder&) = delete;

    // The next `length` of sound, shorter when the speaker fell silent for seconds.
    std::vector<int16_t> Take(std::chrono::milliseconds length);

private:
    std::unique_ptr<ChildProcess> recorder_;
};

// What the speaker plays for `length` from now.
std::vector<int16_t> RecordSpeaker(std::chrono::milliseconds length);

// 20 ms frames of `samples` whose sound lies at least 70 % at the given frequencies together.
int FramesOfTone(const std::vector<int16_t>& samples, const std::vector<double>& hz);
// Listens to the speaker until it has played `wanted` frames of the tone or `within` has passed: a
// device that opens again takes its sound server a moment, longer on a busy machine. The frames heard.
int FramesOfToneHeard(const std::vector<double>& hz, int wanted, std::chrono::seconds within);

// A sine played into the microphone for the object's life.
class MicrophoneTone {
public:
    explicit MicrophoneTone(double hz);
    ~MicrophoneTone();
    MicrophoneTone(const MicrophoneTone&) = delete;
    MicrophoneTone& operator=(const MicrophoneTone&) = delete;

private:
    std::unique_ptr<ChildProcess> player_;
    std::atomic<bool> playing_{true};
    std::thread feeder_;
};

// Takes the server's devices away and gives them back, as a headset unplugged and plugged in.
bool UnplugDevices();
bool PlugDevices();
// Why the streams on the server's devices outlive the devices, nullptr where they end with them.
const char* WhyUnplugKeepsStreams();
// Why the server cannot play at a few milliseconds' latency, nullptr where it can.
const char* WhySmallPeriodsDoNotPlay();
// Suspends the server's devices and wakes them again: their streams stay open but stop moving,
// as on a machine too busy to feed its sound server.
bool SuspendDevices();
bool ResumeDevices();
// Ends every stream of the server's clients, as a server that drops a client it finds too slow.
bool EndStreams();
// Stops the server's process and lets it go on: a server that answers nobody meanwhile.
bool FreezeServer();
bool ThawServer();
// Stops the server for the life of the object: its clients' calls into it wait meanwhile.
class FrozenServer {
public:
    FrozenServer() : frozen_(FreezeServer()) {}
    ~FrozenServer() { Thaw(); }
    FrozenServer(const FrozenServer&) = delete;
    FrozenServer& operator=(const FrozenServer&) = delete;
    explicit operator bool() const { return frozen_; }
    void Thaw() {
        if (frozen_) frozen_ = !ThawServer();
    }

private:
    bool frozen_;
};
// Whether the process holds a connection to the server.
bool IsClient(int pid);
// The process's playback and capture streams on the server.
struct ClientStreams {
    int playback = 0;
    int capture = 0;
};
ClientStreams StreamsOf(int pid);

// Kills the server by its process id, and starts it again.
bool KillServer();
bool RestartServer();

}  // namespace sound_test
