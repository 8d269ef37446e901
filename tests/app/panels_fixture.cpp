#include "tests/app/panels_fixture.h"

#include "app/accounts/account_slots.h"
#include "app/store/database.h"
#include "app/accounts/default_account.h"
#include "app/screen.h"
#include "sua/sua.h"
#include "uikit/button.h"
#include "uikit/list.h"

namespace {

using namespace app;

std::string Quoted(const std::string& text) { return "'" + QuoteText(text) + "'"; }

}  // namespace

void PanelsTest::TearDown() {
    if (g_accounts[0].acc_id != -1) sua::acc_del(g_accounts[0].acc_id);
    g_accounts[0].acc_id = -1;
    g_defaultAccount = -1;
    PhoneTest::TearDown();
}

void PanelsTest::StartWith(const std::vector<StoredCall>& calls, const std::vector<StoredContact>& contacts,
                           int lang) {
    db_ = PrepareDatabaseOnFreePorts();
    // One transaction: a statement of its own per row would wait for the disk each time.
    std::string sql = "begin; update system set lang = " + std::to_string(lang) + ";";
    for (const StoredCall& call : calls) {
        sql += "insert into history(type, answered, number, time, length, display_name) values(" +
               std::to_string(call.type) + ", " + std::to_string(call.answered) + ", " + Quoted(call.number) +
               ", " + Quoted(call.time) + ", " + Quoted(call.length) + ", " + Quoted(call.display_name) + ");";
    }
    for (const StoredContact& contact : contacts) {
        sql += "insert into addr(name, phone, type, email) values(" + Quoted(contact.name) + ", " +
               Quoted(contact.phone) + ", " + std::to_string(contact.type) + ", " + Quoted(contact.email) + ");";
    }
    RunSql(db_, sql + "commit;");
    ASSERT_NE(Start(), nullptr);
    sua::AccConfig account;
    sua::acc_config_default(&account);
    account.id = "sip:100@127.0.0.1:" + std::to_string(sip_port_);
    ASSERT_EQ(sua::acc_add(account, true, &g_accounts[0].acc_id), sua::SUCCESS);
    g_accounts[0].reg_srv = "127.0.0.1:" + std::to_string(peer_.port());
    g_accounts[0].registered = true;
    g_defaultAccount = 0;
}

uikit::CControlUI* PanelsTest::RowItemControl(const char* list_name, int row, const char* item_name) {
    auto* list = dynamic_cast<uikit::CListUI*>(Control(list_name));
    if (!list || row < 0 || row >= list->GetCount()) return nullptr;
    return FindChildControl(list->GetItemAt(row), item_name);
}

void PanelsTest::ClickInRow(const char* list_name, int row, const char* item_name) {
    uikit::CControlUI* item = RowItemControl(list_name, row, item_name);
    ASSERT_NE(item, nullptr) << list_name << " " << row << " " << item_name;
    g_paintManager->SendNotify(item, uikit::kNotifyClick);
    WaitForListReads();
}

void PanelsTest::ExpectHeadingsOverCells(const char* list_name,
                                         const std::vector<std::pair<const char*, const char*>>& heading_and_cell) {
    g_paintManager->UpdateLayout();
    for (const auto& [heading_name, cell_name] : heading_and_cell) {
        const uikit::CControlUI* cell = RowItemControl(list_name, 0, cell_name);
        ASSERT_NE(cell, nullptr) << cell_name;
        const uikit::UiRect heading = Control(heading_name)->GetPos();
        EXPECT_EQ(heading.left, cell->GetPos().left) << heading_name << " over " << cell_name;
        EXPECT_LE(heading.right, cell->GetPos().right) << heading_name << " over " << cell_name;
    }
}

std::string PanelsTest::RowItem(const char* list_name, int row, const char* item_name) {
    uikit::CControlUI* item = RowItemControl(list_name, row, item_name);
    return item ? item->GetText() : std::string();
}

std::vector<std::string> PanelsTest::Column(const char* list_name, const char* item_name) {
    std::vector<std::string> texts;
    for (int row = 0; row < RowCount(list_name); ++row) texts.push_back(RowItem(list_name, row, item_name));
    return texts;
}

int PanelsTest::RowCount(const char* list_name) {
    return dynamic_cast<uikit::CListUI*>(Control(list_name))->GetCount();
}

int PanelsTest::SelectedRow(const char* list_name) {
    return dynamic_cast<uikit::CListUI*>(Control(list_name))->GetCurSel();
}

bool PanelsTest::Selected(const char* option_name) {
    return dynamic_cast<uikit::COptionUI*>(Control(option_name))->IsSelected();
}

void PanelsTest::SelectOption(const char* option_name) {
    dynamic_cast<uikit::COptionUI*>(Control(option_name))->Selected(true);
}

std::string PanelsTest::NextInviteTarget(std::chrono::milliseconds wait) {
    std::string invite;
    // The INVITE of a call hung up before any answer may still be sent again.
    do {
        invite = sua::test::receive_starting(peer_, "INVITE ", wait);
    } while (!invite.empty() && !seen_calls_.insert(sua::test::header_value(invite, "Call-ID")).second);
    if (invite.empty()) return "";
    const size_t start = std::string("INVITE ").size();
    return invite.substr(start, invite.find(' ', start) - start);
}

void PanelsTest::HangUp() { Click("btn_hang"); }
