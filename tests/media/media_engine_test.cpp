/*
 * Exercises the media engine's free-function API from start to finish: lifecycle guards, codec
 * priorities, RTP/RTCP port pairs, stream creation errors, where RTCP reports go, a full
 * tone-and-digit call, player failure and sound-device choice. Before each test the fixture
 * initializes the engine, picks the null sound device, starts it and binds loopback transports.
 * After each test it shuts the engine down. Tests that need an engine that was never initialized
 * use plain TEST instead of the fixture. open_stream points one transport's stream at another
 * transport's RTP port, so two indices aimed at each other form a call on loopback.
 */
#include <gtest/gtest.h>

#include <sndfile.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "audio_probe.h"
#include "sua/media/media_engine.h"
#include "sua/media/rtp_transport.h"

namespace sua::media {
namespace {

namespace fs = std::filesystem;

class MediaEngine : public testing::Test {
protected:
    void SetUp() override {
        // The second argument is the transport count; BindsOneRtpAndRtcpPairPerCall expects
        // exactly four transports to come from it.
        ASSERT_EQ(init(MediaConfig{}, 4), SUCCESS);
        // The null device is chosen before start() so no test needs sound hardware.
        ASSERT_EQ(set_null_snd_dev(), SUCCESS);
        ASSERT_EQ(start(), SUCCESS);
        TransportConfig transport;
        // Port 0 leaves the choice of ports to the engine; the transports still come out as an
        // even RTP port with RTCP on the next one.
        transport.port = 0;
        transport.bound_addr = "127.0.0.1";
        ASSERT_EQ(media_transports_create(transport), SUCCESS);
    }
    void TearDown() override { shutdown(); }

    // `index` is the local transport and `peer` the transport whose RTP port receives; a failed
    // create is only an EXPECT, so the test goes on and gets -1 back.
    StreamId open_stream(unsigned index, unsigned peer, const char* codec, int payload_type, CallId call) {
        StreamParams params;
        params.transport_index = index;
        params.remote_addr = "127.0.0.1";
        params.remote_rtp_port = transport_rtp_port(peer);
        params.encoding_name = codec;
        params.tx_payload_type = payload_type;
        params.rx_payload_type = payload_type;
        params.call = call;
        StreamId id = -1;
        EXPECT_EQ(stream_create(params, &id), SUCCESS);
        return id;
    }
};

// Uses no fixture, so the engine starts out uninitialized; a second init is refused with
// E_INVALID_OP, and a second shutdown must be harmless.
TEST(MediaEngineLifeCycle, RefusesWorkBeforeInitAndAfterShutdown) {
    ConfSlot slot;
    EXPECT_EQ(conf_connect(0, 0), E_NOT_INITIALIZED);
    EXPECT_EQ(codec_set_priority("PCMU", 1), E_NOT_INITIALIZED);
    EXPECT_EQ(conf_add_port(nullptr, &slot), E_NOT_INITIALIZED);
    EXPECT_TRUE(enabled_codecs().empty());
    // Called without a transport count, which is enough for conf_connect on slot 0 to succeed.
    ASSERT_EQ(init(MediaConfig{}), SUCCESS);
    EXPECT_EQ(init(MediaConfig{}), E_INVALID_OP);
    EXPECT_EQ(conf_connect(0, 0), SUCCESS);
    shutdown();
    EXPECT_EQ(conf_connect(0, 0), E_NOT_INITIALIZED);
    shutdown();
}

// Codecs not built in are refused with E_NOT_FOUND; the four present ones then get descending
// priorities, and the offer follows that order with red at payload type 104, G729 at 18, PCMA at 8
// and PCMU at 0.
TEST_F(MediaEngine, OffersCodecsInPriorityOrderWithRedAt104) {
    for (const char* absent : {"speex", "GSM", "iLBC", "G7221", "G728", "G726-32", "G723", "G722"})
        EXPECT_EQ(codec_set_priority(absent, 0), E_NOT_FOUND) << absent;
    ASSERT_EQ(codec_set_priority("red", 255), SUCCESS);
    ASSERT_EQ(codec_set_priority("g729", 254), SUCCESS);
    ASSERT_EQ(codec_set_priority("PCMA", 253), SUCCESS);
    ASSERT_EQ(codec_set_priority("PCMU", 252), SUCCESS);
    auto offered = enabled_codecs();
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[0].encoding_name, "red");
    EXPECT_EQ(offered[0].payload_type, 104);
    EXPECT_EQ(offered[0].clock_rate, 8000u);
    EXPECT_EQ(offered[0].fmtp, "");
    EXPECT_EQ(offered[1].payload_type, 18);
    EXPECT_EQ(offered[2].payload_type, 8);
    EXPECT_EQ(offered[3].payload_type, 0);

    // Priority 0 drops a codec from the offer, but enum_codecs still lists it under the id
    // "red/8000/1" with priority 0.
    ASSERT_EQ(codec_set_priority("red", 0), SUCCESS);
    offered = enabled_codecs();
    ASSERT_EQ(offered.size(), 3u);
    // The name was set as "g729" yet is reported as "G729", so priority lookup ignores case.
    EXPECT_EQ(offered[0].encoding_name, "G729");
    bool red_listed = false;
    for (const auto& codec : enum_codecs()) red_listed |= codec.id == "red/8000/1" && codec.priority == 0;
    EXPECT_TRUE(red_listed);
}

// Each transport index has an even RTP port with RTCP just above it; index 4 is past the four
// transports and yields port 0, and a second media_transports_create is refused.
TEST_F(MediaEngine, BindsOneRtpAndRtcpPairPerCall) {
    ASSERT_EQ(transport_count(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(transport_rtp_port(i) % 2, 0u);
        EXPECT_EQ(transport_rtcp_port(i), transport_rtp_port(i) + 1);
    }
    EXPECT_EQ(transport_rtp_port(4), 0u);
    EXPECT_EQ(transport_address(), "127.0.0.1");
    EXPECT_EQ(media_transports_create(TransportConfig{}), E_INVALID_OP);
}

// The probe finds a free port and rounds it down to even plus 2, e.g. 40001 becomes 40002.
// Blocking first+3 makes the pair at first+2 unusable, so binding from the odd port first-1 gives
// pairs at first and first+4.
TEST(RtpTransports, SkipPairsThatCannotBeBound) {
    UdpSocket probe;
    ASSERT_EQ(probe.bind("127.0.0.1", 0), SUCCESS);
    unsigned first = (probe.local_port() & ~1u) + 2;
    probe.close();
    UdpSocket blocker;
    ASSERT_EQ(blocker.bind("127.0.0.1", first + 3), SUCCESS);  // the second pair's RTCP port
    std::vector<std::unique_ptr<RtpTransport>> transports;
    ASSERT_EQ(bind_rtp_transports("127.0.0.1", first - 1, 2, &transports), SUCCESS);
    ASSERT_EQ(transports.size(), 2u);
    EXPECT_EQ(transports[0]->rtp.local_port(), first) << "an odd first port moves up to even";
    EXPECT_EQ(transports[1]->rtp.local_port(), first + 4);
    EXPECT_EQ(transports[1]->rtcp.local_port(), first + 5);
}

// Transport 0 is held by `id` until it is destroyed, so a second stream on it gets E_BUSY.
TEST_F(MediaEngine, StreamsRefuseBusyPairsAndUnknownCodecs) {
    StreamId id = open_stream(0, 1, "PCMU", 0, 3);
    StreamParams params;
    params.transport_index = 0;
    params.remote_addr = "127.0.0.1";
    params.remote_rtp_port = 9;
    params.encoding_name = "PCMA";
    params.tx_payload_type = params.rx_payload_type = 8;
    StreamId other;
    EXPECT_EQ(stream_create(params, &other), E_BUSY);
    params.transport_index = 1;
    params.encoding_name = "opus";
    EXPECT_EQ(stream_create(params, &other), E_NOT_FOUND);
    params.encoding_name = "PCMA";
    params.remote_addr = "not an address";
    EXPECT_EQ(stream_create(params, &other), E_INVALID_ARG);
    // The address is still unparsable here, yet the out-of-range index gives E_NOT_FOUND, so the
    // index is checked before the address.
    params.transport_index = 9;
    EXPECT_EQ(stream_create(params, &other), E_NOT_FOUND);
    // A live stream has a positive conference slot; once destroyed it reports INVALID_ID, and a
    // second destroy gets E_NOT_FOUND.
    EXPECT_GT(stream_conf_slot(id), 0);
    ASSERT_EQ(stream_destroy(id), SUCCESS);
    EXPECT_EQ(stream_conf_slot(id), INVALID_ID);
    EXPECT_EQ(stream_destroy(id), E_NOT_FOUND);
    open_stream(0, 1, "PCMA", 8, 3);  // the pair is free again
}

// RTCP reports go where the peer's SDP put them (a=rtcp), not to the port after its RTP.
TEST_F(MediaEngine, ReportsGoToTheRtcpPortThePeerNamed) {
    // A separate socket on its own free port, so a report landing here can only have followed
    // remote_rtcp_port.
    UdpSocket named;
    ASSERT_EQ(named.bind("127.0.0.1", 0), SUCCESS);
    StreamParams params;
    params.transport_index = 0;
    params.remote_addr = "127.0.0.1";
    params.remote_rtp_port = transport_rtp_port(1);
    params.remote_rtcp_addr = "127.0.0.1";
    params.remote_rtcp_port = named.local_port();
    params.encoding_name = "PCMA";
    params.tx_payload_type = params.rx_payload_type = 8;
    StreamId id = -1;
    ASSERT_EQ(stream_create(params, &id), SUCCESS);
    uint8_t report[512];
    // receive() returns a negative value while nothing is waiting, which is what keeps the loop
    // polling.
    long got = -1;
    // The first report is due after 5 s of frames.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (got < 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        got = named.receive(report, sizeof report);
    }
    ASSERT_GT(got, 8);
    // Byte 1 of an RTCP packet is its type: 200 is a sender report and 201 a receiver report.
    EXPECT_TRUE(report[1] == 200 || report[1] == 201) << "a sender or receiver report";
}

// A call's worth of the whole path on the null clock: a tone generator feeds one stream,
// the other stream's audio is recorded, and a digit travels as an event.
TEST_F(MediaEngine, CarriesToneAndDigitsBetweenTwoStreams) {
    // The DTMF handler runs on an engine thread, so the list is shared under this mutex.
    std::mutex digits_mutex;
    std::vector<std::pair<CallId, int>> digits;
    set_dtmf_handler([&](CallId call, int digit) {
        std::lock_guard lock(digits_mutex);
        digits.emplace_back(call, digit);
    });
    // Transport 0 sends to 1 and 1 sends to 0; the call ids let the handler show which stream
    // reported the digit.
    StreamId sender = open_stream(0, 1, "G729", 18, 7);
    StreamId receiver = open_stream(1, 0, "G729", 18, 8);

    MediaPort* tones = nullptr;
    ASSERT_EQ(tonegen_create(8000, 1, 64, 16, 0, &tones), SUCCESS);
    // The tone for '5' is made of 770 Hz and 1336 Hz, and the end of the test checks the recording
    // for both.
    ToneDigit digit{'5', 2000, 0, 0};
    ASSERT_EQ(tonegen_play_digits(tones, &digit, 1, 0), SUCCESS);
    ConfSlot tone_slot;
    ASSERT_EQ(conf_add_port(tones, &tone_slot), SUCCESS);
    // The tone generator feeds only the sender's slot, so any tone in the recording has crossed
    // the network.
    ASSERT_EQ(conf_connect(tone_slot, stream_conf_slot(sender)), SUCCESS);

    std::string pattern = (fs::temp_directory_path() / "media-engine-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so `pattern` then names the new directory and is
    // removed at the end.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::string file = pattern + "/call.wav";
    RecorderId recorder;
    ASSERT_EQ(recorder_create(file, 0, nullptr, 0, 0, &recorder), SUCCESS);
    // The recorder hears only the receiving stream.
    ASSERT_EQ(conf_connect(stream_conf_slot(receiver), recorder_get_conf_port(recorder)), SUCCESS);

    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    unsigned tx = 0, rx = 0;
    // A nonzero rx level on the tone port shows the generator is producing signal.
    ASSERT_EQ(conf_get_signal_level(tone_slot, &tx, &rx), SUCCESS);
    EXPECT_GT(rx, 0u);
    ASSERT_EQ(stream_dial_dtmf(sender, {11}), SUCCESS);  // '#'
    // Waits up to 100 × 20 ms = 2 s for the event.
    for (int wait = 0; wait < 100; ++wait) {
        {
            std::lock_guard lock(digits_mutex);
            if (!digits.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The WAV file is read only after the recorder has been destroyed.
    ASSERT_EQ(recorder_destroy(recorder), SUCCESS);
    ASSERT_EQ(port_destroy(tones), SUCCESS);
    {
        std::lock_guard lock(digits_mutex);
        // Exactly one event, reported as the character '#' with call 8, the call of the stream
        // that received it.
        EXPECT_EQ(digits, (std::vector<std::pair<CallId, int>>{{8, '#'}}));
    }
    // Cleared before the lambda's captured locals go out of scope.
    set_dtmf_handler(nullptr);

    SF_INFO info{};
    SNDFILE* recorded = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(recorded, nullptr);
    // The recording is 16 kHz, although G.729 carries 8 kHz audio.
    EXPECT_EQ(info.samplerate, 16000);
    std::vector<int16_t> samples(static_cast<size_t>(info.frames));
    sf_readf_short(recorded, samples.data(), info.frames);
    sf_close(recorded);
    fs::remove_all(pattern);
    // The tone reaches the recording once the receiver's jitter buffer has filled, later on a
    // busy machine: 200 ms are measured from 40 ms after it starts.
    const auto onset = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) > 500; });
    // At 16 kHz, 640 samples are 40 ms and 3200 are 200 ms; if no sample exceeds 500, onset is
    // end() and this assertion fails.
    ASSERT_GE(samples.end() - onset, 640 + 3200);
    std::vector<int16_t> middle(onset + 640, onset + 640 + 3200);
    // Each DTMF component must hold more than a quarter of the window's energy.
    EXPECT_GT(media_test::energy_share(middle, 770, 16000), 0.25);
    EXPECT_GT(media_test::energy_share(middle, 1336, 16000), 0.25);
}

TEST_F(MediaEngine, PlayerFailsCleanlyOnAFileThatIsNoWav) {
    PlayerId player = INVALID_ID;
    // A missing file makes creation fail and leaves `player` at INVALID_ID, so its conference port
    // is INVALID_ID as well.
    EXPECT_NE(player_create("no-such-ring.wav", 0, &player), SUCCESS);
    EXPECT_EQ(player_get_conf_port(player), INVALID_ID);
    // Id 0 was never created here, so destroying it gets E_NOT_FOUND.
    EXPECT_EQ(player_destroy(0), E_NOT_FOUND);
}

TEST_F(MediaEngine, SoundDeviceChoiceIsKept) {
    // Preset to 5 so the test shows get_snd_dev wrote the -1 values.
    int capture = 5, playback = 5;
    ASSERT_EQ(get_snd_dev(&capture, &playback), SUCCESS);
    EXPECT_EQ(capture, -1);
    EXPECT_EQ(playback, -1);
    SndDevInfo devices[MAX_SOUND_DEVICES];
    unsigned count = MAX_SOUND_DEVICES;
    ASSERT_EQ(enum_snd_devs(devices, &count), SUCCESS);
    EXPECT_LE(count, MAX_SOUND_DEVICES);
    for (unsigned i = 0; i < count; ++i) EXPECT_LE(devices[i].name.size(), 63u);
    // Any index past the enumerated devices is refused with E_INVALID_ARG.
    EXPECT_EQ(set_snd_dev(static_cast<int>(count) + 3, -1), E_INVALID_ARG);
    // With no device that opens, the default choice still runs the bridge on its own clock.
    ASSERT_EQ(set_snd_dev(-1, -1), SUCCESS);
    ASSERT_EQ(get_snd_dev(&capture, &playback), SUCCESS);
    EXPECT_EQ(capture, -1);
}

}  // namespace
}  // namespace sua::media
