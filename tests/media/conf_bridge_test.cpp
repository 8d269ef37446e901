#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "audio_probe.h"
#include "sua/media/conf_bridge.h"
#include "sua/media/sound_device.h"

namespace sua::media {
namespace {

constexpr unsigned kRate = 16000;
constexpr unsigned kFrame = 320;

// A port that gives a constant (or a sine) and keeps what it is given.
class FakePort : public MediaPort {
public:
    explicit FakePort(int16_t value = 0, unsigned rate = kRate, unsigned frame = kFrame)
        : value_(value), rate_(rate), frame_(frame) {}
    unsigned clock_rate() const override { return rate_; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return frame_; }
    bool get_frame(int16_t* samples) override {
        for (unsigned i = 0; i < frame_; ++i) samples[i] = tone_hz_ ? next_tone() : value_;
        return value_ != 0 || tone_hz_ != 0;
    }
    void put_frame(const int16_t* samples) override { received.insert(received.end(), samples, samples + frame_); }
    void play_tone(double hz) { tone_hz_ = hz; }

    std::vector<int16_t> received;

private:
    int16_t next_tone() { return media_test::sine(tone_hz_, rate_, 1, 8000, position_++)[0]; }
    int16_t value_;
    unsigned rate_;
    unsigned frame_;
    double tone_hz_ = 0;
    size_t position_ = 0;
};

class Bridge : public testing::Test {
protected:
    ConfSlot add(FakePort& port) {
        ConfSlot slot = INVALID_ID;
        EXPECT_EQ(bridge.add_port(&port, &slot), SUCCESS);
        return slot;
    }
    // One frame time with a constant capture; returns the playback.
    std::vector<int16_t> tick(int16_t capture_value = 0) {
        std::vector<int16_t> capture(kFrame, capture_value), playback(kFrame, -1);
        bridge.tick(capture.data(), playback.data());
        return playback;
    }

    ConfBridge bridge{kRate, kFrame, 3};
};

TEST_F(Bridge, ConnectionsCarryAudioOneWayOnly) {
    FakePort a(100), b(200);
    ConfSlot slot_a = add(a), slot_b = add(b);
    ASSERT_EQ(bridge.connect(slot_a, slot_b), SUCCESS);
    tick();
    ASSERT_EQ(b.received.size(), kFrame);
    EXPECT_EQ(b.received[0], 100);
    EXPECT_TRUE(a.received.empty()) << "nothing flows back from b to a";
}

TEST_F(Bridge, MixesSourcesAndClipsTheSum) {
    FakePort a(20000), c(20000), b;
    ConfSlot slot_a = add(a), slot_c = add(c), slot_b = add(b);
    bridge.connect(slot_a, slot_b);
    bridge.connect(slot_c, slot_b);
    tick();
    EXPECT_EQ(b.received.at(0), 32767);
    bridge.disconnect(slot_c, slot_b);
    tick();
    EXPECT_EQ(b.received.at(kFrame), 20000);
}

TEST_F(Bridge, SoundDeviceSlotLoopsBackToItself) {
    EXPECT_EQ(tick(1234)[0], 0) << "nothing connected: playback is silent";
    ASSERT_EQ(bridge.connect(0, 0), SUCCESS);
    EXPECT_EQ(tick(1234)[0], 1234);
    ASSERT_EQ(bridge.disconnect(0, 0), SUCCESS);
    EXPECT_EQ(tick(1234)[0], 0);
}

TEST_F(Bridge, RefusesUnknownSlotsAndMissingConnections) {
    FakePort a(1);
    ConfSlot slot_a = add(a);
    EXPECT_EQ(bridge.connect(slot_a, 77), E_INVALID_ARG);
    EXPECT_EQ(bridge.connect(-1, 0), E_INVALID_ARG);
    EXPECT_EQ(bridge.disconnect(slot_a, 0), E_NOT_FOUND);
    EXPECT_EQ(bridge.remove_port(0), E_INVALID_ARG) << "the sound device stays";
    EXPECT_EQ(bridge.remove_port(slot_a), SUCCESS);
    EXPECT_EQ(bridge.connect(slot_a, 0), E_INVALID_ARG);
    EXPECT_EQ(bridge.adjust_rx_level(0, -1.0f), E_INVALID_ARG);
}

TEST_F(Bridge, RemovedPortLeavesNoConnectionForItsSuccessor) {
    FakePort a(100), b, c(300);
    ConfSlot slot_a = add(a), slot_b = add(b);
    bridge.connect(slot_a, slot_b);
    bridge.remove_port(slot_a);
    ConfSlot slot_c = add(c);
    EXPECT_EQ(slot_c, slot_a) << "slot reused";
    tick();
    EXPECT_TRUE(b.received.empty());
}

struct LevelCase {
    float rx_gain;
    float tx_gain;
    int16_t input;
    int16_t expected;
};

class BridgeLevels : public Bridge, public testing::WithParamInterface<LevelCase> {};

TEST_P(BridgeLevels, ScaleAndClip) {
    FakePort source(GetParam().input), sink;
    ConfSlot from = add(source), to = add(sink);
    bridge.connect(from, to);
    bridge.adjust_rx_level(from, GetParam().rx_gain);
    bridge.adjust_tx_level(to, GetParam().tx_gain);
    tick();
    EXPECT_EQ(sink.received.at(0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Gains, BridgeLevels,
                         testing::Values(LevelCase{1.0f, 1.0f, 1000, 1000}, LevelCase{0.5f, 1.0f, 1000, 500},
                                         LevelCase{1.0f, 0.25f, 1000, 250}, LevelCase{0.0f, 1.0f, 1000, 0},
                                         LevelCase{1.0f, 0.0f, 1000, 0}, LevelCase{99.5f, 1.0f, 1000, 32767},
                                         LevelCase{22.0f, 22.0f, -1000, -32768}));

TEST_F(Bridge, ReportsSignalLevelsPerDirection) {
    FakePort loud(12000), quiet;
    ConfSlot slot_loud = add(loud), slot_quiet = add(quiet);
    bridge.connect(slot_loud, slot_quiet);
    tick();
    unsigned tx = 99, rx = 99;
    ASSERT_EQ(bridge.signal_level(slot_loud, &tx, &rx), SUCCESS);
    EXPECT_EQ(tx, 0u) << "nothing is sent to the loud port";
    EXPECT_GT(rx, 100u);
    ASSERT_EQ(bridge.signal_level(slot_quiet, &tx, &rx), SUCCESS);
    EXPECT_GT(tx, 100u);
    EXPECT_EQ(rx, 0u);
    ASSERT_EQ(bridge.signal_level(0, &tx, &rx), SUCCESS);
    EXPECT_EQ(tx, 0u);
    EXPECT_EQ(rx, 0u) << "silent capture";
    EXPECT_LE(signal_level_of(std::vector<int16_t>(kFrame, 32767).data(), kFrame), 255u);
}

TEST_F(Bridge, ResamplesPortsOfOtherRatesAndFrameSizes) {
    FakePort narrow(0, 8000, 64);  // a tone generator's shape
    narrow.play_tone(1000);
    ConfSlot slot = add(narrow);
    bridge.connect(slot, 0);
    bridge.connect(0, slot);
    std::vector<int16_t> played;
    for (int i = 0; i < 25; ++i) {
        std::vector<int16_t> capture = media_test::sine(1000, kRate, kFrame, 8000, i * kFrame);
        std::vector<int16_t> playback(kFrame);
        bridge.tick(capture.data(), playback.data());
        played.insert(played.end(), playback.begin(), playback.end());
    }
    std::vector<int16_t> settled(played.begin() + 1600, played.end());
    EXPECT_GT(media_test::energy_share(settled, 1000, kRate), 0.8);
    ASSERT_GE(narrow.received.size(), 8000u * 25 / 50 - 128);
    std::vector<int16_t> heard(narrow.received.begin() + 800, narrow.received.end());
    EXPECT_GT(media_test::energy_share(heard, 1000, 8000), 0.8);
}

TEST_F(Bridge, PortWithoutSourcesGetsIdleFramesInstead) {
    FakePort sink;
    int idle = 0;
    ConfSlot slot = INVALID_ID;
    ASSERT_EQ(bridge.add_port(&sink, &slot, [&] { ++idle; }), SUCCESS);
    tick();
    tick();
    EXPECT_EQ(idle, 2);
    EXPECT_TRUE(sink.received.empty());
}

// A clock of the bridge's own has nothing to drive while slot 0 is alone.
TEST_F(Bridge, ClockWaitsWhileNoPortIsInTheBridge) {
    std::atomic<bool> stop{false};
    auto stopped = [&] { return stop.load(); };
    auto first_wait = std::async(std::launch::async, [&] { return bridge.wait_for_ports(stopped); });
    EXPECT_EQ(first_wait.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    FakePort port;
    ConfSlot slot = add(port);
    ASSERT_EQ(first_wait.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(first_wait.get());
    EXPECT_FALSE(bridge.wait_for_ports(stopped)) << "a port needs frame times";

    bridge.remove_port(slot);
    auto second_wait = std::async(std::launch::async, [&] { return bridge.wait_for_ports(stopped); });
    stop = true;
    bridge.wake_waiting_clock();
    ASSERT_EQ(second_wait.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "a stopping clock goes";
}

// The sound device is needed while a connection starts or ends at slot 0, whichever way it goes
// (a call, a tone, a recording of the microphone, the loop test), and only then.
TEST_F(Bridge, DeviceIsInUseWhileAConnectionTouchesSlotZero) {
    FakePort a, b;
    const ConfSlot slot_a = add(a), slot_b = add(b);
    int told = 0;
    bridge.set_device_use_listener([&] { ++told; });
    bridge.connect(slot_a, slot_b);
    EXPECT_FALSE(bridge.device_in_use()) << "a connection between two ports";
    struct Case {
        const char* what;
        ConfSlot source, sink;
    };
    for (const Case& c : {Case{"to the speaker", slot_a, 0}, Case{"from the microphone", 0, slot_b},
                          Case{"the loop", 0, 0}}) {
        SCOPED_TRACE(c.what);
        const int before = told;
        bridge.connect(c.source, c.sink);
        EXPECT_TRUE(bridge.device_in_use());
        EXPECT_GT(told, before);
        bridge.disconnect(c.source, c.sink);
        EXPECT_FALSE(bridge.device_in_use());
        EXPECT_GT(told, before + 1);
    }
    bridge.connect(slot_a, 0);
    const int before_removal = told;
    bridge.remove_port(slot_a);
    EXPECT_FALSE(bridge.device_in_use()) << "the port's connections go with it";
    EXPECT_GT(told, before_removal);
}

TEST_F(Bridge, NullClockDrivesPortsThatComeAfterItFellAsleep) {
    SoundDevice device(bridge, 0);
    device.open_null();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    FakePort port;
    std::atomic<int> frame_times{0};
    ConfSlot slot = INVALID_ID;
    ASSERT_EQ(bridge.add_port(&port, &slot, [&] { ++frame_times; }), SUCCESS);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (frame_times < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(frame_times, 3);
    bridge.remove_port(slot);
    device.close();
}

}  // namespace
}  // namespace sua::media
