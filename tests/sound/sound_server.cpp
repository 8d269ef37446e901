#include "tests/sound/sound_server.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/media/audio_probe.h"
#include "tests/sound/child_process.h"

namespace sound_test {
namespace {

constexpr unsigned kFrame = kRate / 50;
// Loud frames only: the null devices give exact silence, a tone is far above this.
constexpr double kQuietFrameEnergy = 100.0 * 100.0 * kFrame;

std::vector<std::string> StreamArgs(const char* program, const char* device) {
    return {program, std::string("--device=") + device, "--raw", "--format=s16le",
            "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20"};
}

double Energy(const std::vector<int16_t>& frame) {
    double total = 0;
    for (int16_t sample : frame) total += double(sample) * sample;
    return total;
}

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The text as one word of the shell, whatever spaces or quotes it holds.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

SpeakerRecorder::SpeakerRecorder()
    : recorder_(std::make_unique<ChildProcess>(StreamArgs("parec", "speaker.monitor"),
                                               ChildProcess::Pipe::kFromChild)) {
    Take(std::chrono::milliseconds(20));
}

SpeakerRecorder::~SpeakerRecorder() = default;

std::vector<int16_t> SpeakerRecorder::Take(std::chrono::milliseconds length) {
    std::vector<int16_t> samples(kRate * length.count() / 1000);
    const size_t got = recorder_->Read(samples.data(), samples.size() * 2, std::chrono::seconds(3));
    samples.resize(got / 2);
    return samples;
}

std::vector<int16_t> RecordSpeaker(std::chrono::milliseconds length) { return SpeakerRecorder().Take(length); }

int FramesOfTone(const std::vector<int16_t>& samples, const std::vector<double>& hz) {
    int frames = 0;
    for (size_t start = 0; start + kFrame <= samples.size(); start += kFrame) {
        const std::vector<int16_t> frame(samples.begin() + start, samples.begin() + start + kFrame);
        if (Energy(frame) < kQuietFrameEnergy) continue;
        double share = 0;
        for (double tone : hz) share += media_test::energy_share(frame, tone, kRate);
        if (share >= 0.7) ++frames;
    }
    return frames;
}

int FramesOfToneHeard(const std::vector<double>& hz, int wanted, std::chrono::seconds within) {
    SpeakerRecorder speaker;
    const auto deadline = std::chrono::steady_clock::now() + within;
    int heard = 0;
    while (heard < wanted && std::chrono::steady_clock::now() < deadline)
        heard += FramesOfTone(speaker.Take(std::chrono::milliseconds(500)), hz);
    return heard;
}

MicrophoneTone::MicrophoneTone(double hz)
    : player_(std::make_unique<ChildProcess>(StreamArgs("pacat", "microphone"), ChildProcess::Pipe::kToChild)) {
    // A player that ended early must fail the write, not end the test.
    signal(SIGPIPE, SIG_IGN);
    feeder_ = std::thread([this, hz] {
        size_t position = 0;
        while (playing_) {
            const std::vector<int16_t> frame = media_test::sine(hz, kRate, kFrame, 8000, position);
            position += kFrame;
            if (!player_->Write(frame.data(), frame.size() * 2)) return;
        }
    });
}

MicrophoneTone::~MicrophoneTone() {
    playing_ = false;
    feeder_.join();
}

namespace {

// The server's folder, which ctest hands each run of the tests.
std::string ServerFolder() {
    const char* folder = std::getenv("SOUND_SERVER_DIR");
    return folder ? folder : "";
}

bool ServerScript(const char* action) {
    return Shell("bash " + ShellWord(SOUND_SERVER_SCRIPT) + " " + action + " " + ShellWord(ServerFolder()));
}

// Every test of the program, and each process it starts, reaches the server through the settings
// its start wrote, which name its socket in a short folder of its own.
class ServerSettings : public testing::Environment {
public:
    void SetUp() override {
        const std::string folder = ServerFolder();
        if (folder.empty()) return;
        std::ifstream settings(folder + "/client.env");
        ASSERT_TRUE(settings) << "no client settings in " << folder << ": the sound server did not start";
        std::string line;
        while (std::getline(settings, line)) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) setenv(line.substr(0, equals).c_str(), line.c_str() + equals + 1, 1);
        }
    }
};

[[maybe_unused]] testing::Environment* const kServerSettings =
    testing::AddGlobalTestEnvironment(new ServerSettings);

bool ServerAnswers() { return Shell("pactl info"); }

}  // namespace

bool UnplugDevices() { return ServerScript("unplug"); }

bool PlugDevices() { return ServerScript("plug"); }

const char* WhyUnplugKeepsStreams() {
    const char* server = std::getenv("SOUND_SERVER");
    if (!server || std::string_view(server) != "pipewire") return nullptr;
    return "PipeWire moves the streams of a sink that goes away onto another sink (its pulse server "
           "keeps a null sink for that), or leaves them waiting for one: it never ends them";
}

const char* WhySmallPeriodsDoNotPlay() {
    const char* server = std::getenv("SOUND_SERVER");
    if (server && std::string_view(server) == "pipewire") return nullptr;
    return "PulseAudio at 5 ms lets ALSA's pulse plugin play far below real time, whatever the periods asked (a "
           "whole frame, the server's own, a larger suggested latency): a call carries its sound both ways only "
           "on some runs";
}

bool SuspendDevices() { return ServerScript("suspend"); }

bool ResumeDevices() { return ServerScript("resume"); }

bool EndStreams() { return ServerScript("end-streams"); }

bool FreezeServer() { return ServerScript("freeze"); }

bool ThawServer() { return ServerScript("thaw"); }

bool IsClient(int pid) {
    return Shell("pactl list clients | grep -q 'application.process.id = \"" + std::to_string(pid) + "\"'");
}

ClientStreams StreamsOf(int pid) {
    const auto count = [pid](const char* kind) {
        const std::string command = std::string("pactl list ") + kind +
                                    " 2>/dev/null | grep -c 'application.process.id = \"" + std::to_string(pid) +
                                    "\"'";
        FILE* out = popen(command.c_str(), "r");
        if (!out) return -1;
        int streams = -1;
        if (std::fscanf(out, "%d", &streams) != 1) streams = -1;
        pclose(out);
        return streams;
    };
    return {count("sink-inputs"), count("source-outputs")};
}

bool KillServer() {
    const std::string pid_file = ServerFolder() + "/pid";
    std::ifstream in(pid_file);
    pid_t pid = 0;
    if (!(in >> pid) || pid <= 0 || kill(pid, SIGKILL) != 0) return false;
    std::remove(pid_file.c_str());
    for (int i = 0; i < 100 && ServerAnswers(); ++i) usleep(50'000);
    return !ServerAnswers();
}

bool RestartServer() { return ServerScript("start"); }

}  // namespace sound_test
