// The phone's calling code on the real engine, on 127.0.0.1 with the null sound device, a
// database shaped like the template, one registered default account and a scripted SIP peer.
// Engine reports reach the handlers through a queue that the test thread pumps, as the GUI
// thread does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "app/calling/call_reports.h"
#include "tests/app/test_database.h"
#include "tests/app/calling/fake_screen.h"
#include "tools/sip-peer/scripted_peer.h"

// Work posted from the engine's threads for the test thread.
class GuiQueue {
public:
    void Post(std::function<void()> work);
    // Runs posted work until the condition holds; false when it did not within the limit.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // Runs what is posted for a short while, for reports that should not change anything.
    void PumpFor(std::chrono::milliseconds span);

private:
    bool RunOne();
    std::mutex lock_;
    std::deque<std::function<void()>> work_;
};

class CallingFixture : public ::testing::Test {
protected:
    // Each test program passes a first RTP port of its own so parallel runs never collide.
    explicit CallingFixture(unsigned rtp_port) : rtp_port_(rtp_port) {}

    void SetUp() override;
    void TearDown() override;

    std::string EngineUri() const { return "sip:100@127.0.0.1:" + std::to_string(port); }
    // An INVITE from the peer's user `user` with the display name in its From.
    std::string InviteFromPeer(const std::string& call_id, const std::string& user,
                               const std::string& display_name) const;
    // The peer calls; returns the engine's 180 (the call is then on a line or refused).
    std::string PeerCalls(const std::string& call_id, const std::string& user = "2001",
                          const std::string& display_name = "\"Alice\" ");
    // Dials the number through the dial box and the dial button; returns the INVITE.
    std::string DialFromBox(const std::string& number);
    // The history row of that id, as "type answered length".
    std::string HistoryRow(int id) const;
    int LastHistoryId() const;
    bool Pump(const std::function<bool()>& done) { return gui.PumpUntil(done); }

    sua::test::SipPeer peer;
    GuiQueue gui;
    FakeScreen screen;
    TempDir dir;
    unsigned port = 0;
    unsigned peer_rtp_port = 0;

private:
    unsigned rtp_port_;
};
