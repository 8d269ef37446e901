#include "app/accounts/account_form.h"

#include <string>

#include "app/accounts/account_form_fields.h"
#include "app/accounts/account_lists.h"
#include "app/accounts/account_registration.h"
#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/accounts/default_account_choice.h"
#include "app/screen.h"
#include "app/store/text_encoding.h"
#include "platform/shell.h"
#include "uikit/button.h"
#include "uikit/combo.h"

namespace app {

namespace {

constexpr const char* kFormFields[] = {"acnt_srv",     "acnt_port",         "acnt_name", "acnt_pwd",
                                       "acnt_timeout", "acnt_display_name", "acnt_isp",  "desk_answer_list"};
constexpr const char* kDefaultPort = "8060";
constexpr const char* kDefaultInterval = "60";
// Stored texts up to the widest field (the registrar address) are shown whole.
constexpr size_t kShownTextCapacity = kAccountServerMaxBytes + 1;

void SelectOption(const char* name, bool selected) {
    if (auto* option = dynamic_cast<uikit::COptionUI*>(FindControl(name))) option->Selected(selected);
}

bool IsOptionSelected(const char* name) {
    auto* option = dynamic_cast<uikit::COptionUI*>(FindControl(name));
    return option && option->IsSelected();
}

uikit::CComboUI* DeskAnswerList() { return dynamic_cast<uikit::CComboUI*>(FindControl("desk_answer_list")); }

void SelectDeskAnswer(int item) {
    if (uikit::CComboUI* combo = DeskAnswerList()) combo->SelectItem(item);
}

void EnableFormFields(bool enable) {
    for (const char* field : kFormFields) EnableControl(field, enable);
}

void ShowEditLayer(bool edit) {
    ShowControl("edit_layer", edit);
    ShowControl("readonly_layer", !edit);
}

std::string FieldText(const char* name) {
    uikit::CControlUI* field = FindControl(name);
    return field ? WideToAnsi(field->GetText()) : std::string();
}

AccountFormFields ReadForm() {
    return {FieldText("acnt_srv"),     FieldText("acnt_port"), FieldText("acnt_name"),        FieldText("acnt_pwd"),
            FieldText("acnt_timeout"), FieldText("acnt_isp"),  FieldText("acnt_display_name")};
}

void ShowAccountLimitBox(CMainDlgWnd& window) {
    platform::MessageBox(MessageBoxOwner(&window), SkinText("uistr_acnt_add_limit"), "",
                         uikit::MB_ICONINFORMATION);
}

// The slot a save writes to, or -1 when there is none (nothing is stored then).
int SlotToSave(const CMainDlgWnd& window) {
    if (IsEditMode(window)) {
        const int slot = SelectedRowSlot("acnt_list");
        if (slot < 0) return -1;
        const AccountSlot& edited = g_accounts[static_cast<size_t>(slot)];
        if (edited.acc_id != -1) sua::acc_del(edited.acc_id);
        SetAccountEngineId(static_cast<size_t>(slot), -1);
        return slot;
    }
    for (size_t slot = 0; slot < ACCOUNT_SLOT_COUNT; ++slot) {
        if (g_accounts[slot].reg_srv.empty()) return static_cast<int>(slot);
    }
    return -1;
}

// The slot with the form's values; what the form does not show stays as it was.
AccountSlot SlotFromForm(AccountSlot slot, const AccountFormFields& fields, bool desk_phone) {
    if (desk_phone) {
        const uikit::CComboUI* combo = DeskAnswerList();
        slot.desk_answer_type = combo && combo->GetCurSel() != 0;
    }
    slot.login = fields.user;
    slot.reg_user = fields.user;
    slot.reg_pwd = fields.password;
    slot.reg_srv = ServerText(fields);
    slot.reg_timeout = fields.interval;
    slot.reg_disp_name = fields.display_name;
    slot.reg_isp = fields.isp;
    slot.is_enable = IsOptionSelected("acnt_enabled");
    slot.phone_type = desk_phone;
    slot.registered = false;
    return slot;
}

void AddSavedSlot(size_t index) {
    const AccountSlot& slot = g_accounts[index];
    if (!slot.is_enable) {
        SetAccountEngineId(index, -1);
        SetAccountStatus(index, SkinText(kStatusDisabled));
        return;
    }
    SetAccountEngineId(index, AddSipAccount(slot));
    if (slot.acc_id != -1 && slot.is_default) SetDefaultAccount(index);
    SetAccountStatus(index, SkinText(kStatusRegistering));
}

// The form of a new account: usual port and interval, enabled soft phone.
void ResetFormForNewAccount() {
    for (const char* field : {"acnt_isp", "acnt_display_name", "acnt_srv"}) SetControlText(field, "");
    SetControlText("acnt_port", kDefaultPort);
    SetControlText("acnt_name", "");
    SetControlText("acnt_pwd", "");
    SetControlText("acnt_timeout", kDefaultInterval);
    SelectOption("acnt_enabled", true);
    SetControlText("acnt_reg_stat", "");
}

}  // namespace

void ShowAccountDetails(size_t slot_index) {
    const AccountSlot& slot = g_accounts[slot_index];
    const ServerParts server = SplitServer(slot.reg_srv);
    SetControlText("acnt_srv", AnsiToWide(server.host, kShownTextCapacity));
    SetControlText("acnt_port", AnsiToWide(server.port, kShownTextCapacity));
    SetControlText("acnt_name", AnsiToWide(slot.login));
    SetControlText("acnt_pwd", AnsiToWide(slot.reg_pwd, kShownTextCapacity));
    SetControlText("acnt_timeout", AnsiToWide(slot.reg_timeout));
    SetControlText("acnt_display_name", AnsiToWide(slot.reg_disp_name));
    SetControlText("acnt_isp", AnsiToWide(slot.reg_isp));
    SelectOption("acnt_enabled", slot.is_enable);
    SetControlText("acnt_reg_stat", "{a}{f 3}" + slot.status + "{/f}{/a}");
    if (slot.phone_type) {
        SelectOption("soft_phone", false);
        SelectOption("desk_phone", true);
        SetControlText("str1", SkinText("uistr_desk_phone"));
        SelectDeskAnswer(slot.desk_answer_type ? 1 : 0);
    } else {
        SelectOption("soft_phone", true);
        SelectOption("desk_phone", false);
        SetControlText("str1", SkinText("uistr_soft_phone"));
    }
    SetControlText("str2", SkinText(slot.is_enable ? "enable" : "disable"));
    EnableFormFields(false);
    ShowEditLayer(false);
}

void StartAccountEdit(CMainDlgWnd& window) {
    ShowControl("acnt_apply", true);
    ShowControl("acnt_clear", true);
    ShowControl("acnt_new", false);
    SetEditMode(window, true);
    EnableFormFields(true);
    ShowEditLayer(true);
}

void StartNewAccount(CMainDlgWnd& window) {
    if (ListRowCount("acnt_list") >= static_cast<int>(ACCOUNT_SLOT_COUNT)) {
        ShowAccountLimitBox(window);
        return;
    }
    SelectListRow("acnt_list", -1);
    SetEditMode(window, false);
    ResetFormForNewAccount();
    if (uikit::CControlUI* isp = FindControl("acnt_isp")) isp->SetFocus();
    SelectOption("desk_phone", false);
    SelectOption("soft_phone", true);
    SelectDeskAnswer(0);
    ShowControl("acnt_new", true);
    ShowControl("acnt_apply", false);
    ShowControl("acnt_clear", true);
    EnableFormFields(true);
    ShowEditLayer(true);
}

bool SaveAccountForm(CMainDlgWnd& window) {
    const AccountFormFields fields = ReadForm();
    if (!AccountFormIsStorable(fields)) return false;
    const bool desk_phone = !IsOptionSelected("soft_phone");
    if (!IsEditMode(window) && ListRowCount("acnt_list") >= static_cast<int>(ACCOUNT_SLOT_COUNT)) {
        ShowAccountLimitBox(window);
        return false;
    }
    const int selected_row = IsEditMode(window) ? SelectedRow("acnt_list") : 0;
    const int slot = SlotToSave(window);
    if (slot < 0) return true;
    const auto index = static_cast<size_t>(slot);
    ReplaceAccountSlot(index, SlotFromForm(g_accounts[index], fields, desk_phone));
    AddSavedSlot(index);
    FillAccountList();
    SelectListRow("acnt_list", selected_row);
    if (desk_phone && ListRowCount("acnt_list") != 1) return true;
    SetSelectedAccountDefault(window);
    return true;
}

void ClearAccountForm(CMainDlgWnd& window) {
    SetEditMode(window, false);
    for (const char* field : {"acnt_isp", "acnt_display_name", "acnt_srv", "acnt_port", "acnt_name", "acnt_pwd",
                              "acnt_timeout"}) {
        SetControlText(field, "");
    }
    SelectOption("acnt_enabled", false);
    SetControlText("acnt_reg_stat", "");
    if (uikit::CControlUI* server = FindControl("acnt_srv")) server->SetFocus();
}

}  // namespace app
