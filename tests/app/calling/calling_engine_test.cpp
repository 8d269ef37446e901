// Calls placed, received, switched and ended through the phone's calling code, on the real
// engine against a scripted SIP peer on 127.0.0.1.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <set>
#include <thread>
#include <vector>

#include "app/calling/call_history_rows.h"
#include "app/calling/dialling.h"
#include "app/calling/key_input.h"
#include "app/calling/key_tone.h"
#include "app/calling/lines.h"
#include "app/calling/ring_player.h"
#include "app/calling/talk_time.h"
#include "app/screen.h"
#include "app/accounts/account_slots.h"
#include "sua/sip/server_budget.h"
#include "tests/app/calling/calling_fixture.h"

namespace {

using namespace app;
using namespace sua::test;

constexpr unsigned kRtpPort = 23000;

class CallingEngineTest : public CallingFixture {
protected:
    CallingEngineTest() : CallingFixture(kRtpPort) {}

    std::string PeerSdp(const char* direction = "") const { return peer_sdp(peer_rtp_port, "8 101", direction); }

    static bool MediaActive(sua::CallId call) {
        sua::CallInfo info;
        return sua::call_get_info(call, &info) == sua::SUCCESS && info.media_status == sua::CALL_MEDIA_ACTIVE;
    }

    // Dials 200 and lets the peer answer, until its media flows; returns the peer's side of
    // the dialog.
    PeerDialog EstablishedOutgoingCall() {
        const std::string invite = DialFromBox("200");
        peer.send(respond(invite, 200, "OK", peer.port(), "", PeerSdp()), port);
        EXPECT_FALSE(receive_starting(peer, "ACK ").empty());
        EXPECT_TRUE(Pump([&] { return g_lines[0].state == sua::INV_STATE_CONFIRMED && MediaActive(g_lineCallIds[0]); }));
        PeerDialog dialog;
        dialog.call_id = header_value(invite, "Call-ID");
        dialog.peer_party = header_value(respond(invite, 200, "OK", peer.port()), "To");
        dialog.engine_party = header_value(invite, "From");
        dialog.engine_uri = EngineUri();
        dialog.peer_port = peer.port();
        return dialog;
    }

    // The peer's answer to a re-INVITE of the phone, acknowledged.
    void AcceptReinvite(const std::string& expected_direction, const char* answer_direction) {
        const std::string reinvite = receive_starting(peer, "INVITE ");
        ASSERT_FALSE(reinvite.empty());
        EXPECT_NE(body_of(reinvite).find(expected_direction), std::string::npos) << reinvite;
        peer.send(respond(reinvite, 200, "OK", peer.port(), "", PeerSdp(answer_direction)), port);
        EXPECT_FALSE(receive_starting(peer, "ACK ").empty());
    }

    std::string Status() const { return screen.Text("stat_callout"); }
};

TEST_F(CallingEngineTest, OutgoingCallThroughRingingEarlyMediaTalkAndHangUp) {
    const std::string invite = DialFromBox("200");
    ASSERT_EQ(invite.rfind("INVITE sip:200@127.0.0.1:" + std::to_string(peer.port()) + " ", 0), 0u) << invite;
    const int row = LastHistoryId();
    EXPECT_EQ(HistoryRow(row), "1 0 0");
    EXPECT_NE(g_lineCallIds[0], -1);
    ASSERT_TRUE(Pump([&] { return Status() == "Call Inviting"; }));
    EXPECT_EQ(screen.controls["line_1"].selected_image, "icon_org.png");
    EXPECT_EQ(screen.Buttons(), "hang");

    const struct {
        int code;
        const char* reason;
        const char* status;
        const char* row;
        bool ringing;
    } provisional[] = {
        {180, "Ringing", "Ringing..", "1 2 0", true},
        {183, "Session Progress", "Call Setup：Prompt Voice", "1 3 0", false},
    };
    for (const auto& step : provisional) {
        SCOPED_TRACE(step.code);
        peer.send(respond(invite, step.code, step.reason, peer.port()), port);
        ASSERT_TRUE(Pump([&] { return Status() == step.status; }));
        EXPECT_EQ(HistoryRow(row), step.row);
        EXPECT_EQ(g_ringPlayerId != -1, step.ringing);
    }

    peer.send(respond(invite, 200, "OK", peer.port(), "", PeerSdp()), port);
    EXPECT_FALSE(receive_starting(peer, "ACK ").empty());
    ASSERT_TRUE(Pump([&] { return Status() == "Call setup：00:00:00"; }));
    EXPECT_EQ(HistoryRow(row), "1 1 0");
    EXPECT_EQ(screen.controls["line_1"].selected_image, "iconbutton_down_do.bmp");
    EXPECT_EQ(screen.controls["line_1"].other_image, "iconbutton_hot_do.bmp");
    EXPECT_TRUE(screen.TimerRuns(TIMER_TALK_TIME));
    EXPECT_TRUE(screen.TimerRuns(TIMER_LEVEL_METER));
    EXPECT_EQ(screen.controls["mic_detect"].progress, 0);

    OnTalkTimeTick();  // no talk second yet: the status stays
    EXPECT_EQ(Status(), "Call setup：00:00:00");
    ASSERT_TRUE(Pump([] { return GetTalkSeconds() >= 1; }));
    OnTalkTimeTick();
    EXPECT_EQ(Status(), "Talking：" + FormatDuration(GetTalkSeconds()));

    HangUp();
    EXPECT_EQ(g_lineCallIds[0], -1);
    EXPECT_EQ(screen.Buttons(), "dial");
    EXPECT_FALSE(screen.TimerRuns(TIMER_TALK_TIME));
    EXPECT_EQ(screen.controls["line_1"].selected_image, "icon_black.png");
    const std::string bye = receive_starting(peer, "BYE ");
    ASSERT_FALSE(bye.empty());
    peer.send(respond(bye, 200, "OK", peer.port()), port);
    // The line was freed at once; the end report still writes the talk length.
    EXPECT_TRUE(Pump([&] { return HistoryRow(row) != "1 1 0"; }));
    EXPECT_EQ(HistoryRow(row).substr(0, 4), "1 1 ");
    EXPECT_GE(std::atoi(HistoryRow(row).substr(4).c_str()), 1);
}

TEST_F(CallingEngineTest, IncomingCallOnTheFreeLineRingsIsAnsweredAndEndsByThePeer) {
    const std::string ringing = PeerCalls("in-1");
    EXPECT_EQ(status_code(ringing), 180);
    ASSERT_TRUE(Pump([&] { return Status() == "Ringing.."; }));
    const int row = LastHistoryId();
    EXPECT_EQ(HistoryRow(row), "2 2 0");
    EXPECT_EQ(QueryText(dir.File("db"), "select display_name || '/' || number from history"), "Alice/2001");
    EXPECT_EQ(screen.Text("stat_callin"), "Alice Calling in");
    EXPECT_EQ(screen.Text("edit_dialnum"), "2001");
    EXPECT_TRUE(screen.Visible("edit_dialnum"));
    EXPECT_EQ(screen.Buttons(), "connect");
    EXPECT_EQ(screen.window_shown, 1);
    EXPECT_NE(g_ringPlayerId, -1);

    DialOrAnswer();
    const std::string ok = receive_starting(peer, "SIP/2.0 200");
    ASSERT_FALSE(ok.empty());
    ASSERT_TRUE(Pump([&] { return Status() == "Call Connecting.." && g_ringPlayerId == -1; }));
    PeerDialog dialog{"in-1", header_value(ok, "From"), header_value(ok, "To"), EngineUri(), peer.port(), 1};
    peer.send(dialog.request("ACK", "ack1", "", 1), port);
    ASSERT_TRUE(Pump([&] { return Status() == "Call setup：00:00:00"; }));
    EXPECT_EQ(HistoryRow(row), "2 1 0");
    EXPECT_EQ(screen.Text("stat_callin_tag"), "connected");
    EXPECT_EQ(screen.Buttons(), "hang");

    peer.send(dialog.request("BYE", "bye1"), port);
    EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 200")), 200);
    ASSERT_TRUE(Pump([] { return !AnyLineBusy(); }));
    EXPECT_EQ(screen.Text("stat_callin"), "");
    EXPECT_EQ(screen.Text("stat_callin_tag"), "");
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(screen.Visible("edit_dialnum"));
    EXPECT_EQ(screen.Buttons(), "dial");
}

TEST_F(CallingEngineTest, CallsParkOnFreeLinesAndTheFourthIsRefusedBusy) {
    EXPECT_EQ(status_code(PeerCalls("in-a", "2001")), 180);
    const struct {
        const char* call_id;
        const char* user;
        int line_index;
    } parked[] = {{"in-b", "2002", 1}, {"in-c", "2003", 2}};
    for (const auto& c : parked) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(status_code(PeerCalls(c.call_id, c.user, "")), 180);
        const LineRecord& record = g_lines[static_cast<size_t>(c.line_index)];
        EXPECT_NE(g_lineCallIds[static_cast<size_t>(c.line_index)], -1);
        EXPECT_EQ(record.status, "Incoming Call");
        EXPECT_EQ(record.number, c.user);
        EXPECT_EQ(screen.controls["line_" + std::to_string(c.line_index + 1)].selected_image, "icon_org.png");
        EXPECT_EQ(screen.Text("stat_callin"), std::string(c.user) + " Calling in");
        EXPECT_TRUE(g_callWaiting);
    }
    EXPECT_EQ(status_code(PeerCalls("in-d", "2004")), 486);
    EXPECT_EQ(screen.Text("stat_callin"), "2004 Not Answered");
    EXPECT_EQ(HistoryRow(LastHistoryId()), "2 0 0");
    EXPECT_EQ(g_currentLine, 0);

    screen.SelectOption("line_2");
    EXPECT_EQ(g_currentLine, 1);
    EXPECT_EQ(screen.Text("edit_dialnum"), "2002");
    EXPECT_EQ(Status(), "Incoming Call");
    EXPECT_EQ(screen.Buttons(), "connect");
    EXPECT_FALSE(g_callWaiting);
    EXPECT_NE(g_ringPlayerId, -1);
    DialOrAnswer();
    const std::string ok = receive_starting(peer, "SIP/2.0 200");
    EXPECT_EQ(header_value(ok, "Call-ID"), "in-b");
}

TEST_F(CallingEngineTest, SwitchingLinesHoldsAndResumesTheCallOnTheWire) {
    EstablishedOutgoingCall();

    screen.SelectOption("line_2");
    AcceptReinvite("a=sendonly\r\n", "a=recvonly\r\n");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(screen.Buttons(), "dial");
    EXPECT_FALSE(screen.TimerRuns(TIMER_TALK_TIME));
    EXPECT_EQ(g_lines[0].number, "200");

    screen.SelectOption("line_1");
    EXPECT_EQ(Status(), "Call setup：00:00:00");
    EXPECT_EQ(screen.Text("edit_dialnum"), "200");
    EXPECT_TRUE(screen.TimerRuns(TIMER_TALK_TIME));
    // Until the resumed media is active, the ring file plays.
    EXPECT_NE(g_ringPlayerId, -1);
    AcceptReinvite("a=sendrecv\r\n", "a=sendrecv\r\n");
    EXPECT_TRUE(Pump([] { return g_ringPlayerId == -1; }));
}

// The peer's RTP socket, reading what the phone sends there.
class RtpListener {
public:
    explicit RtpListener(unsigned port) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        local.sin_port = htons(static_cast<uint16_t>(port));
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    ~RtpListener() { close(fd_); }
    // Whether a telephone-event packet (type 101) for the event arrives within the wait.
    bool SawEvent(int event, std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            unsigned char packet[1500];
            const ssize_t got = recv(fd_, packet, sizeof packet, 0);
            if (got > 12 && (packet[1] & 0x7f) == 101 && packet[12] == event) return true;
        }
        return false;
    }

private:
    int fd_ = -1;
};

// The ring is the current line's: leaving the line takes its ringback along, also one that a
// 180 started again after early media.
TEST_F(CallingEngineTest, LeavingALineTakesItsRingbackAlong) {
    const std::string invite = DialFromBox("200");
    peer.send(respond(invite, 183, "Session Progress", peer.port(), "", PeerSdp()), port);
    ASSERT_TRUE(Pump([&] { return Status() == "Call Setup：Prompt Voice" && MediaActive(g_lineCallIds[0]); }));
    peer.send(respond(invite, 180, "Ringing", peer.port()), port);
    ASSERT_TRUE(Pump([&] { return Status() == "Ringing.." && g_ringPlayerId != -1; }));

    screen.SelectOption("line_2");
    EXPECT_EQ(g_ringPlayerId, -1);
    screen.SelectOption("line_1");
    EXPECT_FALSE(OnKeyDown(0x1B, false));
    EXPECT_FALSE(receive_starting(peer, "CANCEL ").empty());
}

TEST_F(CallingEngineTest, KeysOnACallGoOutAsDtmfAndClearHangsUp) {
    RtpListener rtp(peer_rtp_port);
    EstablishedOutgoingCall();
    screen.SetText("stat_callin", "Alice Not Answered");

    EXPECT_TRUE(OnKeyDown('5', false));
    EXPECT_NE(g_keyToneSlot, -1);
    EXPECT_TRUE(rtp.SawEvent(5, std::chrono::milliseconds(2000)));
    EXPECT_EQ(screen.Text("edit_dialnum"), "200");
    EXPECT_FALSE(OnKeyDown(0x08, false));  // Backspace still edits the box
    EXPECT_EQ(screen.Text("edit_dialnum"), "20");

    OnKeypadButtonClick("btn_num_c");
    EXPECT_FALSE(receive_starting(peer, "BYE ").empty());
    EXPECT_EQ(g_keyToneSlot, -1);
    EXPECT_FALSE(AnyLineBusy());
    for (const char* name : {"stat_callout", "edit_dialnum", "stat_callin"}) EXPECT_EQ(screen.Text(name), "") << name;
}

TEST_F(CallingEngineTest, DialButtonEnterAndEscapeWithoutACall) {
    // Enter with an empty box places no call and writes no row.
    EXPECT_TRUE(OnKeyDown(0x0D, false));
    EXPECT_TRUE(receive_starting(peer, "INVITE ", std::chrono::milliseconds(100)).empty());
    EXPECT_EQ(LastHistoryId(), 0);

    // An unregistered soft phone cannot dial.
    g_accounts[0].registered = false;
    screen.SetText("edit_dialnum", "200");
    EXPECT_TRUE(OnKeyDown(0x0D, false));
    EXPECT_EQ(LastHistoryId(), 0);
    EXPECT_FALSE(AnyLineBusy());

    // A placement the engine refuses still leaves its row, and the line stays free.
    g_accounts[0].registered = true;
    g_accounts[0].acc_id = 7;
    screen.SetText("edit_dialnum", "301");
    OnDialButtonClick();
    EXPECT_EQ(HistoryRow(LastHistoryId()), "1 0 0");
    EXPECT_FALSE(AnyLineBusy());

    // The dial button with an empty box brings back the newest number without calling.
    screen.SetText("edit_dialnum", "");
    screen.Show("edit_dialnum", false);
    OnDialButtonClick();
    EXPECT_EQ(screen.Text("edit_dialnum"), "301");
    EXPECT_TRUE(screen.Visible("edit_dialnum"));
    EXPECT_FALSE(AnyLineBusy());

    // Keypad digits on a free line edit the box and sound a key tone.
    screen.SetText("edit_dialnum", "");
    OnKeypadButtonClick("btn_num_5");
    OnKeyDown(0x6A, false);
    EXPECT_EQ(screen.Text("edit_dialnum"), "5*");
    EXPECT_NE(g_keyToneSlot, -1);

    // Escape on a free line stops the ring and leaves the buttons.
    PlayRing(true);
    EXPECT_NE(g_ringPlayerId, -1);
    const std::string buttons = screen.Buttons();
    EXPECT_FALSE(OnKeyDown(0x1B, false));
    EXPECT_EQ(g_ringPlayerId, -1);
    EXPECT_EQ(screen.Text("edit_dialnum"), "");
    EXPECT_EQ(screen.Buttons(), buttons);
}

// ----- Late reports and double presses: the GUI thread is held back while the engine goes on -----

// The peer's CANCEL of an INVITE it sent.
std::string CancelOf(const std::string& invite) {
    std::string head = invite.substr(0, invite.find("\r\n\r\n") + 2);
    head.replace(0, std::string("INVITE").size(), "CANCEL");
    head.replace(head.find("CSeq: 1 INVITE"), std::string("CSeq: 1 INVITE").size(), "CSeq: 1 CANCEL");
    head.erase(head.find("Content-Type:"), head.find("\r\n", head.find("Content-Type:")) + 2 - head.find("Content-Type:"));
    head.replace(head.find("Content-Length:"), std::string::npos, "Content-Length: 0\r\n\r\n");
    return head;
}

bool AnyLineBusyBut(int index) {
    for (int i = 0; i < LINE_COUNT; ++i)
        if (i != index && g_lineCallIds[static_cast<size_t>(i)] != -1) return true;
    return false;
}

// Waits, without running the GUI's queue, until the engine holds that many calls.
bool EngineHoldsCalls(unsigned count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sua::call_get_count() != count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A key tone left in the bridge after it played would keep the bridge's clock waking for good.
TEST_F(CallingEngineTest, AKeyToneLeavesTheBridgeOnceItHasPlayed) {
    OnKeypadButtonClick("btn_num_5");
    ASSERT_NE(g_keyToneSlot, -1);
    ReleaseFinishedKeyTone();
    EXPECT_NE(g_keyToneSlot, -1) << "still playing";

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sua::tonegen_is_busy(g_keyTonePort) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ReleaseFinishedKeyTone();
    EXPECT_EQ(g_keyToneSlot, -1);
    EXPECT_EQ(g_keyTonePort, nullptr);
    ReleaseFinishedKeyTone();
}

TEST_F(CallingEngineTest, LateEndOfTheLastCallLeavesTheNextCallOnItsLine) {
    EstablishedOutgoingCall();
    // The user ends the call and dials again before the GUI thread hears of the end.
    HangUp();
    const std::string bye = receive_starting(peer, "BYE ");
    ASSERT_FALSE(bye.empty());
    peer.send(respond(bye, 200, "OK", peer.port()), port);
    ASSERT_TRUE(EngineHoldsCalls(0));
    const std::string invite = DialFromBox("201");
    ASSERT_FALSE(invite.empty());
    const sua::CallId next_call = g_lineCallIds[0];
    peer.send(respond(invite, 180, "Ringing", peer.port()), port);

    ASSERT_TRUE(Pump([&] { return Status() == "Ringing.."; }));
    gui.PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(g_lineCallIds[0], next_call);
    EXPECT_EQ(screen.Buttons(), "hang");
    EXPECT_FALSE(OnKeyDown(0x1B, false));
    const std::string cancel = receive_starting(peer, "CANCEL ");
    EXPECT_EQ(header_value(cancel, "Call-ID"), header_value(invite, "Call-ID"));
}

TEST_F(CallingEngineTest, LateRingOfACancelledCallerLeavesTheNextCallAlone) {
    const std::string gone_invite = InviteFromPeer("in-gone", "2001", "");
    peer.send(gone_invite, port);
    ASSERT_TRUE(EngineHoldsCalls(1));
    peer.send(CancelOf(gone_invite), port);
    ASSERT_TRUE(EngineHoldsCalls(0));
    // The user dials before the GUI thread heard of the caller at all.
    const std::string invite = DialFromBox("201");
    ASSERT_FALSE(invite.empty());
    const sua::CallId dialled = g_lineCallIds[0];
    const int dialled_row = LastHistoryId();
    peer.send(respond(invite, 180, "Ringing", peer.port()), port);

    ASSERT_TRUE(Pump([&] { return Status() == "Ringing.."; }));
    gui.PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(g_lineCallIds[0], dialled);
    EXPECT_FALSE(AnyLineBusyBut(0));
    EXPECT_EQ(HistoryRow(dialled_row), "1 2 0");
    EXPECT_EQ(QueryText(dir.File("db"), "select type || ' ' || answered || ' ' || number from history where id>" +
                                            std::to_string(dialled_row)),
              "2 0 2001");
    EXPECT_EQ(sua::call_get_user_data(dialled), HistoryRowUserData(dialled_row));

    EXPECT_FALSE(OnKeyDown(0x1B, false));
    EXPECT_EQ(header_value(receive_starting(peer, "CANCEL "), "Call-ID"), header_value(invite, "Call-ID"));
}

TEST_F(CallingEngineTest, SecondEnterOnARingingCallChangesNothing) {
    ASSERT_EQ(status_code(PeerCalls("in-twice")), 180);
    ASSERT_TRUE(Pump([&] { return Status() == "Ringing.."; }));
    const sua::CallId call = g_lineCallIds[0];
    EXPECT_TRUE(OnKeyDown(0x0D, false));
    EXPECT_TRUE(OnKeyDown(0x0D, false));
    const std::string ok = receive_starting(peer, "SIP/2.0 200");
    ASSERT_FALSE(ok.empty());
    PeerDialog dialog{"in-twice", header_value(ok, "From"), header_value(ok, "To"), EngineUri(), peer.port(), 1};
    peer.send(dialog.request("ACK", "ack1", "", 1), port);
    ASSERT_TRUE(Pump([&] { return g_lines[0].state == sua::INV_STATE_CONFIRMED; }));
    EXPECT_EQ(g_lineCallIds[0], call);
    EXPECT_EQ(HistoryRow(LastHistoryId()), "2 1 0");

    EXPECT_FALSE(OnKeyDown(0x1B, false));
    EXPECT_EQ(header_value(receive_starting(peer, "BYE "), "Call-ID"), "in-twice");
}

// ----- Floods, at the engine's real transaction timers -----

// Another host than the peer's (127.0.0.2).
constexpr in_addr_t kOtherHost = INADDR_LOOPBACK + 1;

// The answers a host got, by Call-ID, as "INVITE 180", "CANCEL 200", ...
using Answers = std::map<std::string, std::set<std::string>>;

std::string MessageRequest(const std::string& engine_uri, int serial) {
    const std::string id = std::to_string(serial);
    return "MESSAGE " + engine_uri + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;rport;branch=z9hG4bKmsg" + id +
           "\r\nMax-Forwards: 70\r\nFrom: <sip:flood@127.0.0.1>;tag=m" + id + "\r\nTo: <" + engine_uri +
           ">\r\nCall-ID: msg-" + id + "\r\nCSeq: 1 MESSAGE\r\nContent-Length: 0\r\n\r\n";
}

class FloodTest : public CallingEngineTest {
protected:
    // Sends each message from the host in bursts its socket can hold the answers of, and
    // gathers the answers while the GUI thread runs.
    void SendAll(const SipPeer& host, const std::vector<std::string>& messages, Answers* answers) {
        constexpr size_t kBurst = 20;
        for (size_t i = 0; i < messages.size(); ++i) {
            host.send(messages[i], port);
            if ((i + 1) % kBurst == 0 || i + 1 == messages.size()) Collect(host, answers);
        }
    }

private:
    void Collect(const SipPeer& host, Answers* answers) {
        for (;;) {
            gui.PumpFor(std::chrono::milliseconds(1));
            const std::string message = host.receive(std::chrono::milliseconds(30));
            if (message.empty()) return;
            const std::string cseq = header_value(message, "CSeq");
            if (status_code(message) != 0)
                (*answers)[header_value(message, "Call-ID")].insert(cseq.substr(cseq.find(' ') + 1) + " " +
                                                                    std::to_string(status_code(message)));
        }
    }
};

// 300 INVITEs from one host, never acknowledged, then cancelled: the CANCELs of the calls that
// ring on the lines are taken however many transactions live, their lines are free at once,
// and a caller from another host rings on the current line.
TEST_F(FloodTest, CancelledInvitesLeaveTheLinesToTheNextCaller) {
    constexpr int kInvites = 300;
    SipPeer flooder(kOtherHost);
    std::vector<std::string> invites;
    std::vector<std::string> cancels;
    for (int i = 0; i < kInvites; ++i) {
        invites.push_back(InviteFromPeer("flood-" + std::to_string(i), std::to_string(3000 + i), ""));
        cancels.push_back(CancelOf(invites.back()));
    }
    Answers answers;
    SendAll(flooder, invites, &answers);
    ASSERT_TRUE(Pump([] { return FindLineOfCall(-1) == -1; }));
    std::vector<std::string> ringing;
    for (const auto& [call_id, got] : answers)
        if (got.count("INVITE 180")) ringing.push_back(call_id);
    ASSERT_EQ(ringing.size(), static_cast<size_t>(LINE_COUNT));

    SendAll(flooder, cancels, &answers);
    for (const std::string& call_id : ringing) {
        SCOPED_TRACE(call_id);
        EXPECT_TRUE(answers[call_id].count("CANCEL 200"));
        EXPECT_TRUE(answers[call_id].count("INVITE 487"));
    }
    EXPECT_TRUE(Pump([] { return !AnyLineBusy() && sua::call_get_count() == 0; }));

    EXPECT_EQ(status_code(PeerCalls("after-flood", "2001")), 180);
    EXPECT_TRUE(Pump([&] { return Status() == "Ringing.."; }));
    EXPECT_NE(g_lineCallIds[0], -1);
}

// MESSAGEs from the peer's host and another fill every transaction the engine keeps for new
// requests; the BYE of the peer's call is still taken, and the call leaves its line at once.
TEST_F(FloodTest, ByeDuringAFloodOfMessagesEndsTheCall) {
    PeerDialog dialog = EstablishedOutgoingCall();
    SipPeer same_host;
    SipPeer other_host(kOtherHost);
    int serial = 0;
    for (const SipPeer* host : {&same_host, &other_host}) {
        std::vector<std::string> messages;
        for (size_t i = 0; i < sua::sip::ServerBudget::kMaxFresh; ++i) messages.push_back(MessageRequest(EngineUri(), ++serial));
        Answers answers;
        SendAll(*host, messages, &answers);
        size_t refused = 0;
        for (const auto& [call_id, got] : answers) refused += got.count("MESSAGE 503");
        EXPECT_GT(refused, 0u) << "the flood reached the bound";
    }

    peer.send(dialog.request("BYE", "bye-in-flood"), port);
    EXPECT_EQ(status_code(receive_starting(peer, "SIP/2.0 ")), 200);
    EXPECT_TRUE(Pump([] { return !AnyLineBusy() && sua::call_get_count() == 0; }));
}

}  // namespace
