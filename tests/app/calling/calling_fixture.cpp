#include "tests/app/calling/calling_fixture.h"

#include <fstream>
#include <thread>

#include "app/accounts/account_slots.h"
#include "app/store/database.h"
#include "app/accounts/default_account.h"
#include "app/calling/dialling.h"
#include "app/calling/key_tone.h"
#include "app/calling/lines.h"
#include "app/calling/ring_player.h"
#include "app/phone_tables.h"
#include "resources/carried_files.h"
#include "tests/sip/loopback_engine.h"

using namespace app;

void GuiQueue::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> hold(lock_);
    work_.push_back(std::move(work));
}

bool GuiQueue::RunOne() {
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (work_.empty()) return false;
        work = std::move(work_.front());
        work_.pop_front();
    }
    work();
    return true;
}

bool GuiQueue::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (!RunOne()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void GuiQueue::PumpFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until)
        if (!RunOne()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void CallingFixture::SetUp() {
    g_appDataDir = dir.path();
    const auto ring = resources::ring_tone();
    std::ofstream(RingFilePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(ring.data()), static_cast<std::streamsize>(ring.size()));
    WriteTemplateDatabase(dir.File("db"));
    ASSERT_TRUE(OpenDatabase(dir.File("db")));
    g_services.screen = &screen;
    ResetPhoneTables();

    ASSERT_EQ(sua::create(), sua::SUCCESS);
    sua::Config config;
    sua::config_default(&config);
    config.user_agent = "KORVAN-QLX";
    SetCallReportCallbacks(&config.cb, [this](std::function<void()> work) { gui.Post(std::move(work)); });
    ASSERT_NO_FATAL_FAILURE(sua::test::start_loopback_engine(config, rtp_port_));
    port = sua::transport_port();
    peer_rtp_port = rtp_port_ + 900;

    sua::AccConfig account;
    sua::acc_config_default(&account);
    account.id = EngineUri();
    ASSERT_EQ(sua::acc_add(account, true, &g_accounts[0].acc_id), sua::SUCCESS);
    g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(peer.port());
    g_accounts[0].registered = true;
    g_defaultAccount = 0;
    SelectLine(1);
}

void CallingFixture::TearDown() {
    StopKeyTone();
    StopRingPlayer();
    sua::destroy();
    gui.PumpFor(std::chrono::milliseconds(0));
    ResetPhoneTables();
    g_services = {};
    CloseDatabase();
}

std::string CallingFixture::InviteFromPeer(const std::string& call_id, const std::string& user,
                                           const std::string& display_name) const {
    using namespace sua::test;
    const std::string peer_port = std::to_string(peer.port());
    std::string head = "INVITE " + EngineUri() + " SIP/2.0\r\n";
    head += "Via: SIP/2.0/UDP 127.0.0.1:" + peer_port + ";rport;branch=z9hG4bK" + call_id + "\r\n";
    head += "Max-Forwards: 70\r\n";
    head += "From: " + display_name + "<sip:" + user + "@127.0.0.1:" + peer_port + ">;tag=" + kPeerTag + "\r\n";
    head += "To: <" + EngineUri() + ">\r\n";
    head += "Call-ID: " + call_id + "\r\nCSeq: 1 INVITE\r\n";
    head += "Contact: <sip:" + user + "@127.0.0.1:" + peer_port + ">\r\n";
    return with_body(head, peer_sdp(peer_rtp_port, "0 8 101"));
}

std::string CallingFixture::PeerCalls(const std::string& call_id, const std::string& user,
                                      const std::string& display_name) {
    using namespace sua::test;
    peer.send(InviteFromPeer(call_id, user, display_name), port);
    std::string response;
    gui.PumpUntil([&] {
        const std::string message = peer.receive(std::chrono::milliseconds(5));
        if (status_code(message) >= 180) response = message;
        return !response.empty();
    });
    return response;
}

std::string CallingFixture::DialFromBox(const std::string& number) {
    screen.SetText("edit_dialnum", number);
    OnDialButtonClick();
    return sua::test::receive_starting(peer, "INVITE ");
}

std::string CallingFixture::HistoryRow(int id) const {
    return QueryText(dir.File("db"), "select type || ' ' || answered || ' ' || length from history where id=" +
                                         std::to_string(id));
}

int CallingFixture::LastHistoryId() const {
    return std::atoi(QueryText(dir.File("db"), "select max(id) from history").c_str());
}
