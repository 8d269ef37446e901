// A recording that starts before a call: the microphone from the start, the remote party from
// the moment the call's media is up. The far end is a second engine sending a steady tone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/accounts/account_slots.h"
#include "app/phone_tables.h"
#include "app/accounts/default_account.h"
#include "app/store/system_settings.h"
#include "tests/app/audio/audio_phone_fixture.h"
#include "tests/calls/peer_process.h"

namespace {

using namespace app;

namespace fs = std::filesystem;
using sua::test::PeerProcess;

class RecordingCallTest : public CallingAudioPhoneTest {
protected:
    static uintmax_t Size(const fs::path& path) {
        std::error_code error;
        const uintmax_t size = fs::file_size(path, error);
        return error ? 0 : size;
    }
};

bool MediaActive(int call) {
    sua::CallInfo info;
    return call != -1 && sua::call_get_info(call, &info) == sua::SUCCESS &&
           info.media_status == sua::CALL_MEDIA_ACTIVE;
}

std::vector<int16_t> Samples(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

int Loudest(const std::vector<int16_t>& samples, size_t from, size_t to) {
    int loudest = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i) loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
}

TEST_F(RecordingCallTest, TheRemotePartyJoinsARecordingOnceTheCallsMediaIsUp) {
    const int peer_rtp = FreeUdpPorts(4);
    PeerProcess peer({"--rtp-port", std::to_string(peer_rtp), "--tone", "1000", "--auto-answer", "200"});
    ASSERT_NE(peer.port(), 0u);
    g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(peer.port());

    Click("call_rcd");
    ASSERT_TRUE(g_recording);
    const fs::path file = fs::directory_iterator(folder_.path())->path();
    constexpr uintmax_t kBeforeCallBytes = 44 + 2 * 3200;  // a fifth of a second at 16 kHz
    ASSERT_TRUE(PumpUntil([&] { return Size(file) >= kBeforeCallBytes; }, kCallWait));

    Control("edit_dialnum")->SetText("200");
    Click("btn_dial");
    ASSERT_TRUE(PumpUntil([&] { return MediaActive(g_lineCallIds[0]); }, kCallWait));
    const uintmax_t at_media = Size(file);
    // Half a second of the call.
    ASSERT_TRUE(PumpUntil([&] { return Size(file) >= at_media + 2 * 8000; }, kCallWait));
    Click("call_rcd");
    Click("btn_hang");

    const std::vector<int16_t> samples = Samples(file);
    EXPECT_EQ(Loudest(samples, 0, 3200), 0) << "the null device's microphone is silent";
    EXPECT_GT(Loudest(samples, (at_media - 44) / 2, samples.size()), 1000) << "the peer's tone";
}

}  // namespace
