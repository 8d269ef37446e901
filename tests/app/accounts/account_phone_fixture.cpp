#include "tests/app/accounts/account_phone_fixture.h"

#include <algorithm>

#include "app/accounts/account_slots.h"
#include "app/shell/engine_events.h"
#include "app/store/database.h"
#include "app/accounts/default_account.h"
#include "app/phone_tables.h"
#include "sua/sua.h"
#include "uikit/button.h"
#include "uikit/list.h"

using namespace app;

using sua::test::header_value;

namespace {

std::string Quoted(const std::string& text) { return "'" + QuoteText(text) + "'"; }
std::string Flag(bool value) { return value ? "'1'" : "'0'"; }

}  // namespace

void AccountPhoneTest::TearDown() {
    RemoveAccountsFromEngine();
    PhoneTest::TearDown();
    g_services.engine_events.reg_state = nullptr;
}

// Accounts leave the engine before it goes down, so its shut-down waits for no registrar.
void AccountPhoneTest::RemoveAccountsFromEngine() {
    for (AccountSlot& slot : g_accounts) {
        if (slot.acc_id != -1) sua::acc_del(slot.acc_id);
        slot.acc_id = -1;
    }
}

void AccountPhoneTest::StartWith(const std::vector<StoredAccount>& accounts) {
    db_ = PrepareDatabaseOnFreePorts();
    for (const StoredAccount& account : accounts) {
        RunSql(db_,
               "insert into account(phone_type,desk_answer_type,reg_isp,reg_disp_name,reg_srv,reg_user,reg_pwd,"
               "reg_timeout,is_enable,is_default) values(" +
                   Flag(account.desk_phone) + ",'0'," + Quoted(account.isp) + "," + Quoted(account.display_name) +
                   "," + Quoted(account.server) + "," + Quoted(account.user) + ",'secret'," +
                   Quoted(account.interval) + "," + Flag(account.enabled) + "," + Flag(account.is_default) + ")");
    }
    StartAndTick();
}

void AccountPhoneTest::StartAndTick() {
    ASSERT_NE(Start(), nullptr);
    RecordHandledReports();
    backend_->AdvanceClock(1000);
}

void AccountPhoneTest::RecordHandledReports() {
    auto phone_handler = g_services.engine_events.reg_state;
    g_services.engine_events.reg_state = [this, phone_handler](const sua::AccInfo& info) {
        if (phone_handler) phone_handler(info);
        handled_reports_.emplace_back(info.acc_uri, info.status);
    };
}

void AccountPhoneTest::Restart() {
    RemoveAccountsFromEngine();
    question_answer_ = uikit::IDYES;
    window_->QuitApp();
    window_->DestroyWindow();
    CloseDatabase();
    ResetPhoneTables();
    StartAndTick();
}

// Waiting on the slot's text alone would not do: two answers in a row may show the same text.
void AccountPhoneTest::AnswerNextRegister(Registrar& registrar, int code) {
    const std::string request = registrar.NextRegister();
    ASSERT_FALSE(request.empty());
    const std::string from = header_value(request, "From");
    const std::pair<std::string, int> report{from.substr(1, from.find('>') - 1), code};
    const size_t handled_before = handled_reports_.size();
    registrar.Answer(request, code, sua::transport_port());
    ASSERT_TRUE(PumpUntil([&] {
        return std::find(handled_reports_.begin() + handled_before, handled_reports_.end(), report) !=
               handled_reports_.end();
    })) << "no report of " << code << " for " << report.first;
}

void AccountPhoneTest::SetText(const char* name, const std::string& text) {
    uikit::CControlUI* control = Control(name);
    ASSERT_NE(control, nullptr) << name;
    control->SetText(text);
}

void AccountPhoneTest::FillForm(const Registrar& registrar, const std::string& user) {
    SetText("acnt_isp", "ISP");
    SetText("acnt_display_name", "Name " + user);
    SetText("acnt_name", user);
    SetText("acnt_pwd", "secret");
    SetText("acnt_srv", "127.0.0.1");
    SetText("acnt_port", std::to_string(registrar.port()));
    SetText("acnt_timeout", "60");
}

std::vector<std::string> AccountPhoneTest::RowTexts(const char* list_name, int row) {
    auto* list = dynamic_cast<uikit::CListUI*>(Control(list_name));
    std::vector<std::string> texts;
    if (!list || row >= list->GetCount()) return texts;
    uikit::CControlUI* line = list->GetItemAt(row)->GetChildAt(0);
    for (int i = 0; i < line->GetChildCount(); ++i) {
        if (line->GetChildAt(i)->GetChildCount() == 0) texts.push_back(line->GetChildAt(i)->GetText());
    }
    return texts;
}

int AccountPhoneTest::RowCount(const char* list_name) {
    return dynamic_cast<uikit::CListUI*>(Control(list_name))->GetCount();
}

int AccountPhoneTest::SelectedRow(const char* list_name) {
    return dynamic_cast<uikit::CListUI*>(Control(list_name))->GetCurSel();
}

void AccountPhoneTest::SelectRow(const char* list_name, int row) {
    dynamic_cast<uikit::CListUI*>(Control(list_name))->SelectItem(row);
}

void AccountPhoneTest::DeleteRow(int row) {
    SelectRow("acnt_list", row);
    question_answer_ = uikit::IDYES;
    Click("acnt_del");
    question_answer_ = uikit::IDNO;
    backend_->AdvanceClock(100);
}

bool AccountPhoneTest::IsSelected(const char* option_name) {
    return dynamic_cast<uikit::COptionUI*>(Control(option_name))->IsSelected();
}

void AccountPhoneTest::SelectOption(const char* option_name, bool selected) {
    dynamic_cast<uikit::COptionUI*>(Control(option_name))->Selected(selected);
}
