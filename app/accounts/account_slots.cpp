#include "app/accounts/account_slots.h"

#include <utility>

#include "app/store/database.h"
#include "app/store/text_encoding.h"
#include "sua/log.h"

namespace app {

namespace {

constexpr const char* kLogSender = "account_table";

AccountSlot SlotFromRow(const ResultRow& row) {
    AccountSlot slot;
    slot.reg_user = CutToBytes(row.Text("reg_user"), kAccountNameMaxBytes);
    slot.login = slot.reg_user;
    slot.reg_pwd = CutToBytes(row.Text("reg_pwd"), kAccountPasswordMaxBytes);
    slot.reg_srv = CutToBytes(row.Text("reg_srv"), kAccountServerMaxBytes);
    slot.reg_timeout = CutToBytes(row.Text("reg_timeout"), kAccountTimeoutMaxBytes);
    slot.reg_isp = CutToBytes(row.Text("reg_isp"), kAccountNameMaxBytes);
    slot.reg_disp_name = CutToBytes(row.Text("reg_disp_name"), kAccountNameMaxBytes);
    slot.is_enable = row.Flag("is_enable");
    slot.is_default = row.Flag("is_default");
    slot.phone_type = row.Flag("phone_type");
    slot.desk_answer_type = row.Flag("desk_answer_type");
    return slot;
}

bool IsConfigured(const AccountSlot& slot) { return !slot.reg_srv.empty(); }

}  // namespace

void LoadAccountSlots(const std::function<void(size_t slot)>& on_slot_loaded) {
    g_accounts = {};
    size_t next = 0;
    const bool read = ReadRows(
        FormatStatement("select * from account limit %d", static_cast<int>(ACCOUNT_SLOT_COUNT)),
        [&](const ResultRow& row) {
            if (next >= ACCOUNT_SLOT_COUNT) return;
            g_accounts[next] = SlotFromRow(row);
            if (on_slot_loaded) on_slot_loaded(next);
            ++next;
        });
    g_accountsLoaded = read;
    if (!read) sua::log_write(1, kLogSender, "Unable to read the accounts");
}

void SaveAccountSlots() {
    if (!g_accountsLoaded) {
        sua::log_write(1, kLogSender, "The accounts were never read; the stored rows are kept");
        return;
    }
    std::vector<std::string> statements = {"delete from account"};
    for (const AccountSlot& slot : g_accounts) {
        if (!IsConfigured(slot)) continue;
        statements.push_back(FormatStatement(
            "insert into account(phone_type,desk_answer_type,reg_isp,reg_disp_name,reg_srv,reg_user,"
            "reg_pwd,reg_timeout,is_enable,is_default)values('%d','%d','%s', '%s','%s', '%s', '%s', "
            "'%s', '%d', '%d')",
            slot.phone_type ? 1 : 0, slot.desk_answer_type ? 1 : 0, QuoteText(slot.reg_isp).c_str(),
            QuoteText(slot.reg_disp_name).c_str(), QuoteText(slot.reg_srv).c_str(),
            QuoteText(slot.reg_user).c_str(), QuoteText(slot.reg_pwd).c_str(),
            QuoteText(slot.reg_timeout).c_str(), slot.is_enable ? 1 : 0, slot.is_default ? 1 : 0));
    }
    if (!ExecTransaction(statements)) {
        sua::log_write(1, kLogSender, "Unable to save the accounts; the stored rows are kept");
    }
}

bool NoAccountConfigured() {
    for (const AccountSlot& slot : g_accounts) {
        if (IsConfigured(slot)) return false;
    }
    return true;
}

void ReplaceAccountSlot(size_t slot, const AccountSlot& account) { g_accounts[slot] = account; }

void EmptyAccountSlot(size_t slot) { g_accounts[slot] = AccountSlot{}; }

void SetAccountEngineId(size_t slot, int acc_id) { g_accounts[slot].acc_id = acc_id; }

void MarkAccountRegistered(size_t slot, bool registered) {
    g_accounts[slot].registered = registered;
}

void SetAccountStatus(size_t slot, std::string status) {
    g_accounts[slot].status = std::move(status);
}

void FlagAccountDefault(size_t slot) { g_accounts[slot].is_default = true; }

void ClearAccountDefaultFlags() {
    for (AccountSlot& account : g_accounts) account.is_default = false;
}

}  // namespace app
