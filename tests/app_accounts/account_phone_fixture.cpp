#include "tests/app_accounts/account_phone_fixture.h"

#include "app/accounts/account_slots.h"
#include "app/store/database.h"
#include "app/accounts/default_account.h"
#include "app/phone_tables.h"
#include "sua/sua.h"
#include "uikit/button.h"
#include "uikit/list.h"

namespace {

std::string Quoted(const std::string& text) { return "'" + QuoteText(text) + "'"; }
std::string Flag(bool value) { return value ? "'1'" : "'0'"; }

}  // namespace

void AccountPhoneTest::TearDown() {
    RemoveAccountsFromEngine();
    PhoneTest::TearDown();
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
    backend_->AdvanceClock(1000);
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

void AccountPhoneTest::AnswerNextRegister(const Registrar& registrar, int code) {
    const std::string request = registrar.NextRegister();
    ASSERT_FALSE(request.empty());
    registrar.Answer(request, code, sua::transport_port());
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
