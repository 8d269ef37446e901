// The phone on a real sound server (a private PulseAudio, or a PipeWire with its pulse server, with
// null devices, reached through PortAudio and ALSA's pulse plugin): the server's devices in the
// volume panel, a call heard on the speaker and fed from the microphone, ring and key tones, the
// loop test, the meters, a recording, and a device that goes away in the middle of a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/calling/dialling.h"
#include "app/calling/lines.h"
#include "app/phone_tables.h"
#include "app/calling/ring_player.h"
#include "app/store/system_settings.h"
#include "sua/log.h"
#include "sua/media/sound_stream.h"
#include "sua/sua.h"
#include "tests/app/phone_fixture.h"
#include "tests/calls/peer_process.h"
#include "tests/sound/sound_server.h"
#include "tests/sound/thread_wakeups.h"
#include "uikit/combo.h"
#include "uikit/messages.h"
#include "uikit/progress.h"

namespace {

using namespace app;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sound_test::FramesOfTone;
using sound_test::FramesOfToneHeard;
using sound_test::MicrophoneTone;
using sound_test::RecordSpeaker;
using sound_test::SpeakerRecorder;
using sua::test::PeerProcess;
using Texts = std::vector<std::string>;

// Waits long enough for a busy machine's sound server.
constexpr std::chrono::seconds kCallWait(15);
constexpr std::chrono::seconds kSoundWait(15);
// A tone counts as heard over 200 ms of 20 ms frames, out of a listen long enough for a busy
// machine's sound server.
constexpr auto kListen = 1500ms;
constexpr int kHeard = 10;
// How long a device that comes back may take to be heard again.
constexpr std::chrono::seconds kReturnWait(6);
constexpr double kRingNotes[] = {1046.50, 1318.51, 1567.98, 2093.00};

class SoundPhoneTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        PrepareDatabaseOnFreePorts();
        ASSERT_NE(Start(), nullptr);
        AddLocalDefaultAccount(folder_.path());
    }
    void TearDown() override {
        g_defaultAccount = -1;
        PhoneTest::TearDown();
    }

    void Click(const char* name) { Notify(uikit::kNotifyClick, name); }
    uikit::CComboUI* Combo(const char* name) const { return static_cast<uikit::CComboUI*>(Control(name)); }
    int Meter(const char* name) const { return static_cast<uikit::CProgressUI*>(Control(name))->GetValue(); }

    Texts ComboTexts(const char* name) const {
        Texts texts;
        for (int i = 0; i < Combo(name)->GetCount(); ++i) texts.push_back(Combo(name)->GetItemAt(i)->GetText());
        return texts;
    }
    int ComboRow(const char* name, const std::string& text) const {
        const Texts texts = ComboTexts(name);
        const auto found = std::find(texts.begin(), texts.end(), text);
        return found == texts.end() ? -1 : static_cast<int>(found - texts.begin());
    }

    // The device's index among the engine's devices, -1 when it is not listed.
    static int DeviceIndex(const std::string& name) {
        sua::SndDevInfo devices[sua::MAX_SOUND_DEVICES];
        unsigned count = sua::MAX_SOUND_DEVICES;
        if (sua::enum_snd_devs(devices, &count) != sua::SUCCESS) return -1;
        for (unsigned i = 0; i < count; ++i)
            if (devices[i].name == name) return static_cast<int>(i);
        return -1;
    }
    static sua::CallInfo Info(int call) {
        sua::CallInfo info;
        sua::call_get_info(call, &info);
        return info;
    }
    static bool DevicesInUse(int capture, int playback) {
        int in_use_capture = -2, in_use_playback = -2;
        sua::get_snd_dev(&in_use_capture, &in_use_playback);
        return in_use_capture == capture && in_use_playback == playback;
    }

    // Dials the peer, which sends a tone, and waits until the call plays into the speaker side.
    bool CallPeer(const PeerProcess& peer) {
        g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(peer.port());
        Control("edit_dialnum")->SetText("200");
        Click("btn_dial");
        return PumpUntil(
            [] {
                unsigned to_speaker = 0;
                sua::conf_get_signal_level(0, &to_speaker, nullptr);
                return Info(g_lineCallIds[0]).media_status == sua::CALL_MEDIA_ACTIVE && to_speaker > 0;
            },
            kCallWait);
    }

    // Records the phone from a click of call_rcd for `length`; the samples of the file.
    std::vector<int16_t> Record(std::chrono::milliseconds length) {
        Click("call_rcd");
        EXPECT_TRUE(g_recording);
        const fs::path file = fs::directory_iterator(folder_.path())->path();
        const uintmax_t bytes = 44 + 2 * sound_test::kRate * length.count() / 1000;
        EXPECT_TRUE(PumpUntil([&] { return fs::file_size(file) >= bytes; }, 20s));
        Click("call_rcd");
        std::ifstream in(file, std::ios::binary);
        const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<int16_t> samples(data.size() > 44 ? (data.size() - 44) / 2 : 0);
        std::memcpy(samples.data(), data.data() + 44, samples.size() * 2);
        fs::remove(file);
        return samples;
    }

    // Waits until the sound device's capture side hears something.
    bool MicrophoneHeard() {
        return PumpUntil([] {
            unsigned from_microphone = 0;
            sua::conf_get_signal_level(0, nullptr, &from_microphone);
            return from_microphone > 0;
        }, kSoundWait);
    }

    TempDir folder_;
};

TEST_F(SoundPhoneTest, VolumePanelListsTheServersDevicesAndShowsTheOneInUse) {
    const int pulse = DeviceIndex("pulse");
    const int server_default = DeviceIndex("default");
    ASSERT_NE(pulse, -1);
    ASSERT_NE(server_default, -1);
    ASSERT_TRUE(DevicesInUse(server_default, server_default)) << "the engine chooses the default device";

    Click("volume");
    Texts dropped;
    uikit::headless::Responder responder;
    responder.menu = [&](const uikit::headless::MenuCall& call) {
        dropped.clear();
        uikit::UINT pulse_id = 0;
        for (const uikit::MenuItem& item : call.menu.items) {
            dropped.push_back(item.text);
            if (item.text == "pulse") pulse_id = item.id;
        }
        return pulse_id;
    };
    backend_->SetResponder(responder);
    for (const char* list : {"mic_list", "spk_list"}) {
        SCOPED_TRACE(list);
        EXPECT_NE(ComboRow(list, "{f 3}pulse{/f}"), -1);
        EXPECT_EQ(Combo(list)->GetCurSel(), ComboRow(list, "{f 3}default{/f}"));
        // The drop-down shows the names the rows draw, and the user picks "pulse" from it.
        EXPECT_TRUE(Combo(list)->Activate());
        EXPECT_NE(std::find(dropped.begin(), dropped.end(), "default"), dropped.end());
        for (const std::string& text : dropped) EXPECT_EQ(text.find('{'), std::string::npos) << text;
        EXPECT_EQ(Combo(list)->GetText(), "{f 3}pulse{/f}");
    }
    EXPECT_TRUE(DevicesInUse(pulse, pulse));
    EXPECT_EQ(g_settings.microphone_dev, "pulse");
    EXPECT_EQ(g_settings.speaker_dev, "pulse");

    // Opening the panel again shows the choice.
    Click("volume");
    EXPECT_EQ(Combo("mic_list")->GetText(), "{f 3}pulse{/f}");
    EXPECT_EQ(Combo("spk_list")->GetText(), "{f 3}pulse{/f}");
}

TEST_F(SoundPhoneTest, TheFarEndIsHeardOnTheSpeakerAndHearsTheMicrophone) {
    MicrophoneTone microphone(700);
    PeerProcess peer({"--rtp-port", std::to_string(FreeUdpPorts(4)), "--tone", "1000", "--detect", "700",
                      "--auto-answer", "200"});
    ASSERT_NE(peer.port(), 0u);
    ASSERT_TRUE(CallPeer(peer));
    EXPECT_GE(FramesOfTone(RecordSpeaker(kListen), {1000}), kHeard);
    EXPECT_NE(peer.wait_for("tone "), "") << "the far end hears the microphone";
}

// A sound thread that spins (poll() returning at once, again and again) costs a core for the
// whole call; each thread that serves the device wakes about once per 20 ms frame played.
TEST_F(SoundPhoneTest, TheSoundThreadsWakeAboutOncePerFrameOfACall) {
    MicrophoneTone microphone(700);
    PeerProcess peer({"--rtp-port", std::to_string(FreeUdpPorts(4)), "--tone", "1000", "--auto-answer", "200"});
    ASSERT_NE(peer.port(), 0u);
    ASSERT_TRUE(CallPeer(peer));
    SpeakerRecorder speaker;
    sound_test::ThreadWakeups wakeups("sound ");
    const size_t frames = speaker.Take(3s).size() / (sound_test::kRate / 50);
    ASSERT_GE(frames, 100u);
    for (const char* thread : {sua::media::kCaptureThreadName, sua::media::kPlaybackThreadName}) {
        SCOPED_TRACE(thread);
        EXPECT_GT(wakeups.count(thread), 0u) << "the thread serves the device";
        EXPECT_LE(wakeups.count(thread), 3 * frames);
    }
}

TEST_F(SoundPhoneTest, RingAndKeyTonesPlayOnTheSpeaker) {
    struct Case {
        const char* what;
        std::function<void()> start;
        std::vector<double> hz;
        int frames;  // a key tone sounds for 100 ms
    };
    const Case cases[] = {
        {"ring", [] { PlayRing(true); }, {std::begin(kRingNotes), std::end(kRingNotes)}, kHeard},
        {"key 5", [] { PressKey('5'); }, {770, 1336}, 3},
        {"key #", [] { PressKey('#'); }, {941, 1477}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeakerRecorder speaker;
        c.start();
        const std::vector<int16_t> heard = speaker.Take(kListen);
        PlayRing(false);
        EXPECT_GE(FramesOfTone(heard, c.hz), c.frames);
    }
}

// What stands on line 1 while a call rings on line 2, the current line.
enum class OtherLine {
    HeldTalk,       // a call answered on line 1, held when the user went to line 2
    LeftCaller,     // a caller who rang on line 1 until the user went to line 2
    ParkedCaller,   // a caller parked on line 1 while the user talked on line 2
};

class RingOfTheCurrentLineTest : public SoundPhoneTest, public testing::WithParamInterface<OtherLine> {
protected:
    std::unique_ptr<PeerProcess> TonePeer(std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--rtp-port", std::to_string(FreeUdpPorts(4))});
        auto peer = std::make_unique<PeerProcess>(options);
        EXPECT_NE(peer->port(), 0u);
        return peer;
    }
    int CallPhone(PeerProcess& peer) const { return peer.call("sip:100@127.0.0.1:" + std::to_string(sip_port_)); }
    static bool RingsOnLine(int index) {
        const sua::CallId call = g_lineCallIds[static_cast<size_t>(index)];
        return call != -1 && Info(call).state == sua::INV_STATE_EARLY;
    }

    // Line 1 holds the parameter's call, line 2 is current and free, and nothing plays.
    void OccupyLineOne() {
        switch (GetParam()) {
            case OtherLine::HeldTalk:
                other_ = TonePeer({"--tone", "1000", "--auto-answer", "200"});
                ASSERT_TRUE(CallPeer(*other_));
                Notify(uikit::kNotifySelectChanged, "line_2");
                ASSERT_TRUE(PumpUntil([] { return Info(g_lineCallIds[0]).media_status == sua::CALL_MEDIA_LOCAL_HOLD; }, kCallWait));
                break;
            case OtherLine::LeftCaller:
                other_ = TonePeer();
                CallPhone(*other_);
                ASSERT_TRUE(PumpUntil([] { return RingsOnLine(0) && g_ringPlayerId != -1; }, kCallWait));
                Notify(uikit::kNotifySelectChanged, "line_2");
                break;
            case OtherLine::ParkedCaller: {
                Notify(uikit::kNotifySelectChanged, "line_2");
                talker_ = TonePeer({"--auto-answer", "200"});
                g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(talker_->port());
                Control("edit_dialnum")->SetText("200");
                Click("btn_dial");
                ASSERT_TRUE(PumpUntil([] { return CurrentLineCall() != -1 && Info(CurrentLineCall()).state == sua::INV_STATE_CONFIRMED; }, kCallWait));
                other_ = TonePeer();
                CallPhone(*other_);
                ASSERT_TRUE(PumpUntil([] { return RingsOnLine(0); }, kCallWait));
                backend_->KeyDown(*window_, uikit::VK_ESCAPE);
                ASSERT_TRUE(PumpUntil([] { return sua::call_get_count() == 1; }, kCallWait));
                break;
            }
        }
        ASSERT_TRUE(PumpUntil([] { return g_ringPlayerId == -1; }, kCallWait));
        ASSERT_EQ(g_currentLine, 1);
        EXPECT_EQ(FramesOfTone(RecordSpeaker(kListen), Ring()), 0) << "the call on line 1 rings silently";
    }
    static std::vector<double> Ring() { return {std::begin(kRingNotes), std::end(kRingNotes)}; }

    std::unique_ptr<PeerProcess> other_;
    std::unique_ptr<PeerProcess> talker_;
};

// A call ringing on the current line takes its ring with it when it ends, whatever waits or is
// held on the other line: an incoming call refused with Esc or given up by its caller, and a
// placed call whose ringback plays after the far side's 180, hung up with Esc. The
// announcement and the buttons then speak of line 2, which is free.
TEST_P(RingOfTheCurrentLineTest, EndsWithTheCallThatRings) {
    const auto call_phone = [&](PeerProcess& peer) { return CallPhone(peer); };
    const auto press_esc = [&](PeerProcess&, int) { backend_->KeyDown(*window_, uikit::VK_ESCAPE); };
    struct Case {
        const char* what;
        std::vector<std::string> peer_options;
        std::function<int(PeerProcess&)> ring;  // the peer's call id, -1 for a call the phone placed
        std::function<void(PeerProcess&, int)> end;
    };
    const Case cases[] = {
        {"incoming call refused", {}, call_phone, press_esc},
        {"incoming call given up", {}, call_phone,
         [](PeerProcess& peer, int call) { peer.send("hangup " + std::to_string(call)); }},
        {"placed call hung up", {"--auto-answer", "180"},
         [&](PeerProcess& peer) {
             g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(peer.port());
             Control("edit_dialnum")->SetText("300");
             Click("btn_dial");
             return -1;
         },
         press_esc},
    };
    ASSERT_NO_FATAL_FAILURE(OccupyLineOne());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<PeerProcess> peer = TonePeer(c.peer_options);
        const int peer_call = c.ring(*peer);
        ASSERT_TRUE(PumpUntil([] { return RingsOnLine(1) && g_ringPlayerId != -1; }, kCallWait));
        EXPECT_GE(FramesOfTone(RecordSpeaker(kListen), Ring()), kHeard) << "before the end";

        c.end(*peer, peer_call);
        EXPECT_TRUE(PumpUntil([] { return sua::call_get_count() == 1 && g_ringPlayerId == -1; }, kCallWait));
        PumpUntil([] { return false; }, 300ms);  // what was on its way out
        EXPECT_EQ(FramesOfTone(RecordSpeaker(kListen), Ring()), 0) << "after the end";
        EXPECT_NE(g_lineCallIds[0], -1) << "line 1 keeps its call";
        EXPECT_EQ(Control("stat_callin")->GetText().find(Control("uistr_call_str_ci")->GetText()), std::string::npos)
            << Control("stat_callin")->GetText();
        EXPECT_TRUE(Control("btn_dial")->IsVisible());
        EXPECT_FALSE(Control("btn_connect")->IsVisible());
        EXPECT_FALSE(Control("btn_hang")->IsVisible());
    }
}

std::string NameOfOtherLine(const testing::TestParamInfo<OtherLine>& other_line) {
    switch (other_line.param) {
        case OtherLine::HeldTalk:
            return "held_talk";
        case OtherLine::LeftCaller:
            return "left_caller";
        case OtherLine::ParkedCaller:
            return "parked_caller";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(OtherLines, RingOfTheCurrentLineTest,
                         testing::Values(OtherLine::HeldTalk, OtherLine::LeftCaller, OtherLine::ParkedCaller),
                         NameOfOtherLine);

// An idle phone holds no stream and no connection to the sound server (and sleeps): the device
// opens for a use and closes, with the sound system, a few seconds after the last.
TEST_F(SoundPhoneTest, TheSoundServerIsReachedOnlyWhileSomethingUsesTheDevice) {
    const auto phone_is_client = [] { return sound_test::IsClient(getpid()); };
    const auto phone_is_client_within = [&](bool is_client) {
        return PumpUntil([&] {
            std::this_thread::sleep_for(100ms);
            return phone_is_client() == is_client;
        }, kSoundWait);
    };
    EXPECT_FALSE(phone_is_client()) << "after start";
    {
        SpeakerRecorder speaker;
        PlayRing(true);
        EXPECT_GE(FramesOfTone(speaker.Take(kListen), {std::begin(kRingNotes), std::end(kRingNotes)}), kHeard);
    }
    EXPECT_TRUE(phone_is_client());
    PlayRing(false);
    EXPECT_TRUE(phone_is_client_within(false)) << "after the ring";

    Click("volume");
    EXPECT_TRUE(phone_is_client_within(true)) << "while the meters show";
    Notify(uikit::kNotifyClick, "volume_sel");
    EXPECT_TRUE(phone_is_client_within(false)) << "after the volume panel";
}

TEST_F(SoundPhoneTest, LoopTestPlaysTheMicrophoneOnTheSpeakerUntilStopped) {
    MicrophoneTone microphone(700);
    Click("volume");
    ASSERT_TRUE(MicrophoneHeard());
    EXPECT_EQ(FramesOfTone(RecordSpeaker(500ms), {700}), 0) << "no loop before the test";
    Click("hw_test");
    EXPECT_GE(FramesOfTone(RecordSpeaker(kListen), {700}), kHeard);
    Click("hw_test");
    PumpUntil([] { return false; }, 300ms);  // what was on its way out
    EXPECT_EQ(FramesOfTone(RecordSpeaker(500ms), {700}), 0);
}

TEST_F(SoundPhoneTest, MetersMoveWithTheMicrophoneAndTheSpeaker) {
    Click("volume");
    const auto meters_show = [&](const char* meter) {
        return PumpUntil([&] {
            backend_->AdvanceClock(300);
            return Meter(meter) > 1;
        }, kSoundWait);
    };
    backend_->AdvanceClock(300);
    EXPECT_EQ(Meter("mic_detect"), 1) << "the microphone's silence";
    {
        MicrophoneTone microphone(700);
        EXPECT_TRUE(meters_show("mic_detect"));
    }
    PlayRing(true);
    EXPECT_TRUE(meters_show("spk_detect"));
    PlayRing(false);
}

TEST_F(SoundPhoneTest, ARecordingHoldsTheMicrophone) {
    MicrophoneTone microphone(700);
    EXPECT_GE(FramesOfTone(Record(kListen), {700}), kHeard);
}

struct DeviceLoss {
    const char* what;
    bool (*lose)();
    bool (*restore)();
};

void PrintTo(const DeviceLoss& loss, std::ostream* out) { *out << loss.what; }

// Keeps the engine's log lines, to tell what the sound device did.
class LoggedSoundTest : public SoundPhoneTest {
protected:
    void SetUp() override {
        SoundPhoneTest::SetUp();
        sua::set_log_sink([this](int, const std::string& line) {
            std::lock_guard lock(lines_mutex_);
            lines_.push_back(line);
        });
    }
    void TearDown() override {
        sua::set_log_sink(nullptr);
        if (HasFailure()) PrintDeviceLog();
        SoundPhoneTest::TearDown();
    }

    // What the device went through, for a failure seen only on a busy machine.
    void PrintDeviceLog() {
        std::lock_guard lock(lines_mutex_);
        for (const std::string& line : lines_)
            if (line.find("sound") != std::string::npos) std::printf("device log: %s\n", line.c_str());
    }

    void ClearLog() {
        std::lock_guard lock(lines_mutex_);
        lines_.clear();
    }

    bool Logged(const char* words) {
        std::lock_guard lock(lines_mutex_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& line) { return line.find(words) != std::string::npos; });
    }

    // A call to a peer that sends a 1000 Hz tone, heard on the speaker.
    void CallToneHeard(PeerProcess& peer) {
        ASSERT_NE(peer.port(), 0u);
        ASSERT_TRUE(CallPeer(peer));
        EXPECT_GE(FramesOfToneHeard({1000}, kHeard, kReturnWait), kHeard);
    }
    struct ProcessResources {
        size_t threads = 0;
        size_t descriptors = 0;
    };
    static ProcessResources Resources() {
        const auto entries = [](const char* folder) {
            return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
        };
        return {entries("/proc/self/task"), entries("/proc/self/fd")};
    }
    static PeerProcess TonePeer() {
        return PeerProcess({"--rtp-port", std::to_string(FreeUdpPorts(4)), "--tone", "1000", "--auto-answer", "200"});
    }

private:
    std::mutex lines_mutex_;
    Texts lines_;
};

// A device that stops moving without going away is waited for: the null clock stands in, and the
// stream is heard again as soon as it moves, with nothing chosen again.
TEST_F(LoggedSoundTest, ACallGoesOnThroughAStalledDeviceWhichIsHeardWhenItMovesAgain) {
    PeerProcess peer = TonePeer();
    CallToneHeard(peer);
    ASSERT_TRUE(sound_test::SuspendDevices());
    EXPECT_TRUE(PumpUntil([&] { return Logged("has not moved for seconds"); }, 10s));
    EXPECT_GE(FramesOfTone(Record(kListen), {1000}), kHeard);
    ASSERT_TRUE(sound_test::ResumeDevices());
    EXPECT_TRUE(PumpUntil([&] { return Logged("calls back again"); }, 10s));
    EXPECT_TRUE(DevicesInUse(DeviceIndex("default"), DeviceIndex("default")));
    EXPECT_GE(FramesOfToneHeard({1000}, kHeard, kReturnWait), kHeard);
    EXPECT_EQ(Info(g_lineCallIds[0]).state, sua::INV_STATE_CONFIRMED);
}

// A call that ends while its device has stalled leaves the stream behind, since its server might
// never let it close, without hanging the phone; the next use opens a stream of its own.
TEST_F(LoggedSoundTest, ACallEndedOnAStalledDeviceLeavesItsStreamBehindAndTheNextUseIsHeard) {
    PeerProcess peer = TonePeer();
    CallToneHeard(peer);
    ASSERT_TRUE(sound_test::SuspendDevices());
    EXPECT_TRUE(PumpUntil([&] { return Logged("has not moved for seconds"); }, 10s));
    HangUp();
    EXPECT_TRUE(PumpUntil([&] { return Logged("is left open"); }, 15s));
    ASSERT_TRUE(sound_test::ResumeDevices());
    SpeakerRecorder speaker;
    PlayRing(true);
    EXPECT_GE(FramesOfTone(speaker.Take(kListen), {std::begin(kRingNotes), std::end(kRingNotes)}), kHeard);
    PlayRing(false);
}

// However many uses meet a stalled server, the phone keeps at most one stream on it, and gives
// back that stream's threads and descriptors once the server's devices move again.
TEST_F(LoggedSoundTest, AStalledServerKeepsOneStreamOfThePhonesAtMostAndFreesItWhenItMovesAgain) {
    const ProcessResources idle = Resources();
    ASSERT_TRUE(sound_test::SuspendDevices());
    for (int use = 0; use < 3; ++use) {
        PlayRing(true);
        PumpUntil([] { return false; }, 4s);  // long enough to stall
        PlayRing(false);
        PumpUntil([] { return false; }, 4s);  // long enough to close the stream
    }
    EXPECT_TRUE(Logged("is left open"));
    const sound_test::ClientStreams streams = sound_test::StreamsOf(getpid());
    EXPECT_LE(streams.playback, 1);
    EXPECT_LE(streams.capture, 1);
    ASSERT_TRUE(sound_test::ResumeDevices());
    EXPECT_TRUE(PumpUntil([&] {
        std::this_thread::sleep_for(100ms);
        const ProcessResources now = Resources();
        return now.threads <= idle.threads && now.descriptors <= idle.descriptors;
    }, kSoundWait)) << "threads " << Resources().threads << " of " << idle.threads << ", descriptors "
                    << Resources().descriptors << " of " << idle.descriptors;
    EXPECT_FALSE(sound_test::IsClient(getpid()));
}

// The device keeper may wait inside the sound server for as long as the server does; the window
// asks about the device and chooses devices meanwhile, and sees its choice.
TEST_F(LoggedSoundTest, TheVolumePanelAnswersWhileTheSoundServerIsFrozenUnderTheDevice) {
    const int pulse = DeviceIndex("pulse");
    ASSERT_NE(pulse, -1);
    sound_test::FrozenServer frozen;
    ASSERT_TRUE(frozen);
    PlayRing(true);  // the keeper opens the device and waits on the server
    PumpUntil([] { return false; }, 500ms);
    // Should the window wait on the keeper, the server goes on after a while, so the test ends.
    std::atomic<bool> answered{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 100 && !answered; ++i) std::this_thread::sleep_for(100ms);
        if (!answered) frozen.Thaw();
    });
    Click("volume");
    Combo("mic_list")->SelectItem(ComboRow("mic_list", "{f 3}pulse{/f}"));
    Combo("spk_list")->SelectItem(ComboRow("spk_list", "{f 3}pulse{/f}"));
    const bool chosen = DevicesInUse(pulse, pulse);
    Click("volume");
    answered = true;
    watchdog.join();
    EXPECT_TRUE(frozen) << "the window waited for the sound server";
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Combo("mic_list")->GetText(), "{f 3}pulse{/f}");
    EXPECT_EQ(Combo("spk_list")->GetText(), "{f 3}pulse{/f}");
    frozen.Thaw();
    PlayRing(false);
}

TEST_F(LoggedSoundTest, AStreamTheServerEndsIsOpenedAgainOnTheSameDevices) {
    PeerProcess peer = TonePeer();
    CallToneHeard(peer);
    ASSERT_TRUE(sound_test::EndStreams());
    EXPECT_TRUE(PumpUntil([&] { return Logged("ended by itself and is open again"); }, 10s));
    EXPECT_TRUE(DevicesInUse(DeviceIndex("default"), DeviceIndex("default")));
    EXPECT_GE(FramesOfToneHeard({1000}, kHeard, kReturnWait), kHeard);
    EXPECT_FALSE(Logged("goes on on its own clock"));
}

// The sound server's latency, in milliseconds: its periods are a fraction of it.
class ServerPeriodTest : public LoggedSoundTest, public testing::WithParamInterface<int> {
protected:
    // The sound server's client reads it as each stream opens.
    void SetUp() override {
        setenv(kLatencySetting, std::to_string(GetParam()).c_str(), 1);
        LoggedSoundTest::SetUp();
    }
    void TearDown() override {
        LoggedSoundTest::TearDown();
        unsetenv(kLatencySetting);
    }

private:
    static constexpr char kLatencySetting[] = "PULSE_LATENCY_MSEC";
};

// Periods of a few milliseconds (never a whole frame) or of a long latency: the call is heard on
// the speaker and hears the microphone all the same, and the device is not taken for stalled.
TEST_P(ServerPeriodTest, ACallCarriesTheToneBothWays) {
    if (GetParam() < 20 && sound_test::WhySmallPeriodsDoNotPlay())
        GTEST_SKIP() << sound_test::WhySmallPeriodsDoNotPlay();
    MicrophoneTone microphone(700);
    PeerProcess peer({"--rtp-port", std::to_string(FreeUdpPorts(4)), "--tone", "1000", "--detect", "700",
                      "--auto-answer", "200"});
    CallToneHeard(peer);
    EXPECT_NE(peer.wait_for("tone "), "") << "the far end hears the microphone";
    EXPECT_FALSE(Logged("has not moved for seconds"));
}

INSTANTIATE_TEST_SUITE_P(Latencies, ServerPeriodTest, testing::Values(5, 200),
                         [](const testing::TestParamInfo<int>& latency) {
                             return std::to_string(latency.param) + "ms";
                         });

class DeviceLossTest : public LoggedSoundTest, public testing::WithParamInterface<DeviceLoss> {
protected:
    void TearDown() override {
        // The next tests need the server as it was.
        if (lost_) GetParam().restore();
        LoggedSoundTest::TearDown();
    }

    bool Lose() { return lost_ = GetParam().lose(); }
    bool Restore() {
        lost_ = !GetParam().restore();
        return !lost_;
    }

private:
    bool lost_ = false;
};

// The device is tried again while the call needs it: it is heard again, and hears the microphone
// again, by itself once it is back, however often it goes, and the user's choice stays.
TEST_P(DeviceLossTest, ACallOutlivesItsSoundDeviceWhichComesBackByItself) {
    if (GetParam().lose == sound_test::UnplugDevices && sound_test::WhyUnplugKeepsStreams())
        GTEST_SKIP() << sound_test::WhyUnplugKeepsStreams();
    const std::string chosen_microphone = g_settings.microphone_dev;
    const std::string chosen_speaker = g_settings.speaker_dev;
    PeerProcess peer({"--rtp-port", std::to_string(FreeUdpPorts(4)), "--tone", "1000", "--detect", "700",
                      "--auto-answer", "200"});
    auto microphone = std::make_unique<MicrophoneTone>(700);
    CallToneHeard(peer);
    ASSERT_NE(peer.wait_for("tone "), "") << "the far end hears the microphone";
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        microphone.reset();
        ClearLog();
        ASSERT_TRUE(Lose());
        EXPECT_TRUE(PumpUntil([&] { return Logged("goes on on its own clock"); }, 10s));
        EXPECT_TRUE(DevicesInUse(-1, -1));
        // The bridge goes on without the device: the call's sound still reaches a recording.
        EXPECT_GE(FramesOfTone(Record(kListen), {1000}), kHeard);
        EXPECT_EQ(Info(g_lineCallIds[0]).state, sua::INV_STATE_CONFIRMED);

        ASSERT_TRUE(Restore());
        microphone = std::make_unique<MicrophoneTone>(700);
        EXPECT_GE(FramesOfToneHeard({1000}, kHeard, kReturnWait), kHeard);
        EXPECT_NE(peer.wait_for("tone "), "") << "the far end hears the microphone again";
        EXPECT_TRUE(DevicesInUse(DeviceIndex("default"), DeviceIndex("default")));
    }
    EXPECT_EQ(g_settings.microphone_dev, chosen_microphone);
    EXPECT_EQ(g_settings.speaker_dev, chosen_speaker);
}

INSTANTIATE_TEST_SUITE_P(Losses, DeviceLossTest,
                         testing::Values(DeviceLoss{"unplugged", sound_test::UnplugDevices, sound_test::PlugDevices},
                                         DeviceLoss{"server_killed", sound_test::KillServer,
                                                    sound_test::RestartServer}),
                         [](const testing::TestParamInfo<DeviceLoss>& loss) { return loss.param.what; });

}  // namespace
