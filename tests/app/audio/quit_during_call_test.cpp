// Quitting during a call: the engine's shut-down ends the call, and its history row keeps how
// long it lasted. The far end is a second engine that answers at once.
#include <gtest/gtest.h>

#include <chrono>

#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/phone_tables.h"
#include "app/store/carried_files.h"
#include "app/store/database.h"
#include "tests/app/audio/audio_phone_fixture.h"
#include "tests/calls/peer_process.h"

namespace {

using namespace app;
using sua::test::PeerProcess;

using QuitDuringCallTest = CallingAudioPhoneTest;

int ConnectedSeconds(int call) {
    sua::CallInfo info;
    if (call == -1 || sua::call_get_info(call, &info) != sua::SUCCESS) return -1;
    return info.state == sua::INV_STATE_CONFIRMED ? info.connect_duration : -1;
}

TEST_F(QuitDuringCallTest, AnEndSignalKeepsTheCallsLengthInTheHistory) {
    PeerProcess peer({"--rtp-port", std::to_string(FreeUdpPorts(4)), "--auto-answer", "200"});
    ASSERT_NE(peer.port(), 0u);
    g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(peer.port());
    // A call before the one the signal ends: the engine's ids then no longer start at 0.
    std::string answered;  // the far end's line of the call it answered last
    for (int placed = 0; placed < 2; ++placed) {
        Control("edit_dialnum")->SetText("200");
        Click("btn_dial");
        answered = peer.wait_for("incoming ");
        const int call = g_lineCallIds[0];
        ASSERT_TRUE(PumpUntil([&] { return ConnectedSeconds(call) >= 1; }, kCallWait));
        if (placed == 0) {
            Click("btn_hang");
            ASSERT_TRUE(PumpUntil([] { return g_lineCallIds[0] == -1; }, kCallWait));
        }
    }

    ASSERT_TRUE(backend_->DeliverEndSignal());
    ASSERT_NE(answered, "");
    const std::string peer_call = answered.substr(9, answered.find(' ', 9) - 9);
    EXPECT_NE(peer.wait_for("state " + peer_call + " " + std::to_string(sua::INV_STATE_DISCONNECTED)), "")
        << "the far end heard the BYE";
    EXPECT_GE(ParseNumber(QueryText(AppFile(kDatabaseFileName), "select length from history order by id desc limit 1")), 1);
}

}  // namespace
