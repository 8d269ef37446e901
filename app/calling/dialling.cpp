#include "app/calling/dialling.h"

#include <cstdio>

#include "app/accounts/account_slots.h"
#include "app/calling/call_history_rows.h"
#include "app/screen.h"
#include "app/store/database.h"
#include "app/accounts/default_account.h"
#include "app/calling/dial_box.h"
#include "app/calling/key_tone.h"
#include "app/calling/lines.h"
#include "app/calling/ring_player.h"
#include "app/store/text_encoding.h"

namespace app {

namespace {

constexpr unsigned kAnswerOk = 200;
constexpr size_t kDialTextMaxBytes = 63;
constexpr size_t kHistoryNumberMaxBytes = 63;

const AccountSlot* DefaultAccount() {
    if (g_defaultAccount < 0 || g_defaultAccount >= static_cast<int>(ACCOUNT_SLOT_COUNT)) return nullptr;
    return &g_accounts[static_cast<size_t>(g_defaultAccount)];
}

// A free line dials only from a desk phone or a registered soft phone.
bool CanDial() {
    const AccountSlot* account = DefaultAccount();
    return account && (account->phone_type || account->registered);
}

void SendDtmf(sua::CallId call, char key) {
    const sua::Status status = sua::call_dial_dtmf(call, std::string(1, key));
    if (status != sua::SUCCESS) sua::perror("main_dlg", "Unable to send DTMF", status);
}

void ApplyDialBoxEdit(const DialBoxEdit& edit) {
    Screen().SetText("edit_dialnum", edit.text);
    Screen().Show("edit_dialnum", edit.shown);
}

// Answers the current line's call unless it is already talking, already answered or is one the
// phone placed (an outgoing call cannot be answered).
bool AnswerCurrentLine() {
    const LineRecord& record = g_lines[static_cast<size_t>(g_currentLine)];
    if (record.state == sua::INV_STATE_CONFIRMED || record.placed_here || record.answered_here) return true;
    const bool answered = sua::call_answer(CurrentLineCall(), kAnswerOk) == sua::SUCCESS;
    MarkCallAnsweredHere(g_currentLine, answered);
    return answered;
}

bool PlaceCall(const std::string& number, std::string* destination) {
    Screen().SetText("stat_callout", Screen().Text("uistr_call_process"));
    const AccountSlot& account = *DefaultAccount();
    *destination = DialDestination(number, account.reg_srv);
    // The row comes first so that the call carries its id from its first report on; a failed
    // attempt keeps its row too.
    const std::optional<int> row_id = InsertOutgoingHistoryRow(number);
    void* user_data = row_id ? HistoryRowUserData(*row_id) : nullptr;
    sua::CallId call = sua::INVALID_ID;
    const bool placed = sua::call_make_call(account.acc_id, *destination, 0, user_data, &call) == sua::SUCCESS;
    if (placed) {
        PutCallOnLine(g_currentLine, call);
        MarkCallPlacedHere(g_currentLine);
    }
    return placed;
}

bool IsAddressSafe(char c) {
    static const std::string kKept = "-_.!~*'()&=+$,/#";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kKept.find(c) != std::string::npos;
}

}  // namespace

std::string DialDestination(const std::string& number, const std::string& registrar) {
    std::string user;
    for (char c : number) {
        if (IsAddressSafe(c)) {
            user += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            user += escaped;
        }
    }
    return "sip:" + user + "@" + registrar;
}

void PressKey(char key) {
    if (key == 'c') {
        HangUp();
        Screen().SetText("stat_callout", "");
        Screen().SetText("edit_dialnum", "");
        Screen().SetText("stat_callin", "");
        return;
    }
    PlayKeyTone(key);
    if (const sua::CallId call = CurrentLineCall(); call != -1) {
        SendDtmf(call, key);
        return;
    }
    ApplyDialBoxEdit(EditDialBox(Screen().Text("edit_dialnum"), key));
}

void DialOrAnswer() {
    const bool line_busy = CurrentLineCall() != -1;
    if (!line_busy && !CanDial()) return;
    StopKeyTone();
    std::string destination;
    bool succeeded = false;
    if (line_busy) {
        succeeded = AnswerCurrentLine();
    } else {
        const std::string number = CutToBytes(WideToAnsi(Screen().Text("edit_dialnum")), kDialTextMaxBytes);
        if (number.empty()) return;
        succeeded = PlaceCall(number, &destination);
    }
    // A refused answer leaves the call on its line: its own end frees the line.
    if (!succeeded) {
        sua::perror("main_dlg", "Error making/answer call", 0);
        sua::perror("main_dlg", destination.c_str(), 0);
    }
    Screen().SetFocus("btn_dial");
}

void HangUp() {
    if (DefaultAccountIsDeskPhone()) {
        Screen().SetText("stat_inter", "");
        if (g_services.desk_phone.hang_up) g_services.desk_phone.hang_up();
    }
    Screen().Show("edit_dialnum", false);
    Screen().KillTimer(TIMER_TALK_TIME);
    Screen().KillTimer(TIMER_LEVEL_METER);
    StopKeyTone();
    Screen().SetText("edit_dialnum", "");
    Screen().SetText("stat_callout", "");
    const sua::CallId call = CurrentLineCall();
    if (call == -1) {
        StopRingPlayer();
        return;
    }
    sua::call_hangup(call, 0);
    PutCallOnLine(g_currentLine, -1);
    SetLineIcon(g_currentLine + 1, LINE_IDLE);
    // A call let go of before any answer ends only once one comes, so its ring stops here.
    StopRingUnlessCurrentLineRings();
    Screen().Show("btn_dial", true);
    Screen().Show("btn_hang", false);
    Screen().Show("btn_connect", false);
}

void FillLastDialedNumber() {
    std::string number;
    ReadRows("select number from history order by time desc limit 1",
             [&](const ResultRow& row) { number = CutToBytes(row.Text("number"), kHistoryNumberMaxBytes); });
    if (number.empty()) return;
    Screen().SetText("edit_dialnum", AnsiToUtf8(number));
    Screen().Show("edit_dialnum", true);
}

void OnKeypadButtonClick(const std::string& button_name) {
    const size_t key_at = 8;
    if (button_name.size() > key_at) PressKey(button_name[key_at]);
}

void OnDialButtonClick() {
    if (CutToBytes(WideToAnsi(Screen().Text("edit_dialnum")), kDialTextMaxBytes).empty())
        FillLastDialedNumber();
    else
        DialOrAnswer();
}

}  // namespace app
