// A phone on the headless kit with the real engine, its database filled with calls and
// contacts before the start, and a default account that calls a scripted SIP peer.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/app/phone_fixture.h"
#include "tools/sip-peer/scripted_peer.h"

struct StoredCall {
    int type;
    int answered;
    std::string number;
    std::string time;
    std::string length = "0";
    std::string display_name;
};

struct StoredContact {
    std::string name;
    std::string phone;
    int type = 2;
    std::string email;
};

class PanelsTest : public PhoneTest {
protected:
    void TearDown() override;

    // Starts the phone on these rows, in the language given, with a registered default account.
    void StartWith(const std::vector<StoredCall>& calls, const std::vector<StoredContact>& contacts,
                   int lang = 1);

    void Click(const char* name) { Notify("click", name); }
    // Clicks the named item of a row of a list, the way the kit reports it.
    void ClickInRow(const char* list_name, int row, const char* item_name);
    // Answers the next yes/no question.
    void AnswerYes() { question_answer_ = uikit::IDYES; }
    void AnswerNo() { question_answer_ = uikit::IDNO; }
    // The text of a named item of a list row; "" when missing.
    std::string RowItem(const char* list_name, int row, const char* item_name);
    uikit::CControlUI* RowItemControl(const char* list_name, int row, const char* item_name);
    // One named item of every row, in list order.
    std::vector<std::string> Column(const char* list_name, const char* item_name);
    int RowCount(const char* list_name);
    // After a layout pass: each heading starts where the cells of its column in the first row
    // start, and ends within them.
    void ExpectHeadingsOverCells(const char* list_name,
                                 const std::vector<std::pair<const char*, const char*>>& heading_and_cell);
    int SelectedRow(const char* list_name);
    std::string Text(const char* name) { return Control(name)->GetText(); }
    void SetText(const char* name, const std::string& text) { Control(name)->SetText(text); }
    bool Visible(const char* name) { return Control(name)->IsOwnVisible(); }
    bool Selected(const char* option_name);
    void SelectOption(const char* option_name);
    // A query on the phone's database file.
    std::string Query(const std::string& sql) { return QueryText(db_, sql); }
    // The Request-URI of the next INVITE the peer receives; "" when none comes.
    std::string NextInviteTarget(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
    // Hangs up the call on the current line.
    void HangUp();

    sua::test::SipPeer peer_;
    std::string db_;

private:
    std::set<std::string> seen_calls_;
};
