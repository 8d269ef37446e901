#include "app/accounts/account_lists.h"

#include <array>
#include <string>

#include "app/accounts/account_form_fields.h"
#include "app/accounts/account_slots.h"
#include "app/list_columns.h"
#include "app/store/database.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "app/store/text_encoding.h"
#include "uikit/button.h"
#include "uikit/list.h"

namespace app {

namespace {

// Stored texts up to the widest field (the registrar address) are shown whole.
constexpr size_t kShownTextCapacity = kAccountServerMaxBytes + 1;

constexpr int kAccountRowPaddingLeft = 8;
constexpr int kAccountLineInsetLeft = 8;
constexpr int kLineRowInsetLeft = 5;

// Provider, name, user, phone type, server, port and state; the state column holds the
// longest status text whole ("错误:503 ,等待重试..").
constexpr int kAccountWidths[] = {70, 75, 75, 75, 92, 48, 130};
constexpr ListColumns kAccountColumns{kAccountRowPaddingLeft + kAccountLineInsetLeft, kAccountWidths};
// Provider, name, user and state.
constexpr int kLineAccountWidths[] = {110, 115, 110, 130};
constexpr ListColumns kLineAccountColumns{kLineRowInsetLeft, kLineAccountWidths};

uikit::CListUI* FindList(std::string_view name) { return dynamic_cast<uikit::CListUI*>(FindControl(name)); }

std::string Shown(const std::string& stored) { return AnsiToWide(stored, kShownTextCapacity); }

std::string PhoneTypeText(const AccountSlot& slot) {
    return SkinText(slot.phone_type ? "uistr_desk_phone" : "uistr_soft_phone");
}

// The cells of a row, one per column in order.
void AddTextCells(uikit::CHorizontalLayoutUI& line, const ListColumns& columns, std::span<const std::string> texts) {
    for (size_t column = 0; column < texts.size(); ++column) {
        auto* button = new uikit::CButtonUI;
        button->SetShowHtml(true);
        button->SetText(texts[column]);
        button->ApplyAttributeList(ColumnCellAttributes(columns, column));
        line.Add(button);
    }
}

uikit::CButtonUI* RowButton(const char* name, const char* image, const char* attributes) {
    auto* button = new uikit::CButtonUI;
    button->SetShowHtml(true);
    const std::string image_text = std::string("file='") + image + "'";
    button->ApplyAttributeList(std::string("name=\"") + name + "\" normalimage=\"" + image_text +
                               "\" hotimage=\"" + image_text + "\" pushedimage=\"" + image_text + "\"");
    button->ApplyAttributeList(attributes);
    return button;
}

uikit::CHorizontalLayoutUI* EditAndDeleteButtons() {
    const bool english = g_settings.lang != 0;
    auto* buttons = new uikit::CHorizontalLayoutUI;
    // Room for the two 16-pixel buttons; the text columns get the rest of the list's width.
    buttons->ApplyAttributeList("width=\"40\" padding=\"10,0,0,0\"");
    buttons->Add(RowButton("acnt_edit", "edit.png",
                           english ? "tooltip=\"Edit\" width=\"16\" height=\"16\""
                                   : "tooltip=\"编辑\" width=\"16\" height=\"16\""));
    buttons->Add(RowButton("acnt_del", "delete.png",
                           english ? "tooltip=\"Delete\" width=\"16\" height=\"16\""
                                   : "tooltip=\"删除\" width=\"16\" height=\"16\""));
    return buttons;
}

uikit::CListContainerElementUI* AccountRow(size_t slot_index) {
    const AccountSlot& slot = g_accounts[slot_index];
    const ServerParts server = SplitServer(slot.reg_srv);
    const std::string texts[] = {Shown(slot.reg_isp), Shown(slot.reg_disp_name), Shown(slot.reg_user),
                                 PhoneTypeText(slot),  Shown(server.host),        Shown(server.port),
                                 slot.status};
    auto* row = new uikit::CListContainerElementUI;
    row->ApplyAttributeList("height=\"25\" bordersize=\"1\" bordercolor=\"#808080\"");
    row->SetPadding({kAccountRowPaddingLeft, 0, 0, 0});
    auto* line = new uikit::CHorizontalLayoutUI;
    // Room for the 16-pixel buttons within the 25-pixel row.
    line->SetInset({kAccountLineInsetLeft, 4, 3, 4});
    AddTextCells(*line, kAccountColumns, texts);
    line->Add(EditAndDeleteButtons());
    row->Add(line);
    row->SetUserData(std::to_string(slot_index));
    return row;
}

// The list's own colour of a selected row, so the default account stands out.
constexpr uikit::UiColor kDefaultRowColour = 0xFFE4E0AA;

std::array<std::string, 4> LineAccountTexts(const AccountSlot& slot) {
    return {Shown(slot.reg_isp), Shown(slot.reg_disp_name), Shown(slot.reg_user), slot.status};
}

uikit::CListContainerElementUI* LineAccountRow(size_t slot_index) {
    const AccountSlot& slot = g_accounts[slot_index];
    auto* row = new uikit::CListContainerElementUI;
    row->ApplyAttributeList("height=\"25\" bordersize=\"1\" bordercolor=\"#FF808080\" padding=\"0,0,2,0\"");
    auto* line = new uikit::CHorizontalLayoutUI;
    line->SetInset({kLineRowInsetLeft, 0, 0, 0});
    AddTextCells(*line, kLineAccountColumns, LineAccountTexts(slot));
    row->Add(line);
    if (slot.is_default) row->SetBkColor(kDefaultRowColour);
    row->SetUserData(std::to_string(slot_index));
    return row;
}

// Whether the row already shows the slot as LineAccountRow would build it.
bool LineRowShows(const uikit::CControlUI& row, size_t slot_index) {
    const AccountSlot& slot = g_accounts[slot_index];
    if (row.GetUserData() != std::to_string(slot_index)) return false;
    if ((row.GetBkColor() == kDefaultRowColour) != slot.is_default) return false;
    const uikit::CControlUI* line = row.GetChildAt(0);
    const std::array<std::string, 4> texts = LineAccountTexts(slot);
    if (!line || line->GetChildCount() != static_cast<int>(texts.size())) return false;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (line->GetChildAt(static_cast<int>(i))->GetText() != texts[i]) return false;
    }
    return true;
}

bool LineListShowsAccounts(const uikit::CListUI& list) {
    int row = 0;
    for (size_t slot = 0; slot < ACCOUNT_SLOT_COUNT; ++slot) {
        if (g_accounts[slot].reg_srv.empty()) continue;
        const uikit::CControlUI* shown = list.GetItemAt(row++);
        if (!shown || !LineRowShows(*shown, slot)) return false;
    }
    return row == list.GetCount();
}

}  // namespace

void FillAccountList() {
    if (uikit::CListUI* list = FindList("acnt_list")) {
        list->RemoveAll();
        FitHeadingToColumns(list, list, kAccountColumns);
        for (size_t slot = 0; slot < ACCOUNT_SLOT_COUNT; ++slot) {
            if (!g_accounts[slot].reg_srv.empty()) list->Add(AccountRow(slot));
        }
    }
    ShowControl("acnt_new", false);
    ShowControl("acnt_apply", false);
    ShowControl("acnt_clear", false);
}

void FillLineAccountList() {
    uikit::CListUI* list = FindList("more_line_cfg_list");
    if (!list) return;
    // The status tick asks every second. An unchanged list keeps its rows, so that only the row
    // losing its selection is repainted; the selection goes as with a rebuild, so that a row
    // whose account cannot become the default can be chosen again.
    if (LineListShowsAccounts(*list)) {
        list->SelectItem(-1);
        return;
    }
    list->RemoveAll();
    FitHeadingToColumns(list, list, kLineAccountColumns);
    for (size_t slot = 0; slot < ACCOUNT_SLOT_COUNT; ++slot) {
        if (!g_accounts[slot].reg_srv.empty()) list->Add(LineAccountRow(slot));
    }
}

int SelectedRowSlot(std::string_view list_name) {
    uikit::CListUI* list = FindList(list_name);
    if (!list || list->GetCurSel() < 0) return -1;
    uikit::CControlUI* row = list->GetItemAt(list->GetCurSel());
    if (!row) return -1;
    const int slot = ParseNumber(row->GetUserData());
    return slot >= 0 && slot < static_cast<int>(ACCOUNT_SLOT_COUNT) ? slot : -1;
}

int SelectedRow(std::string_view list_name) {
    uikit::CListUI* list = FindList(list_name);
    return list ? list->GetCurSel() : -1;
}

int ListRowCount(std::string_view list_name) {
    uikit::CListUI* list = FindList(list_name);
    return list ? list->GetCount() : 0;
}

void SelectListRow(std::string_view list_name, int row) {
    if (uikit::CListUI* list = FindList(list_name)) list->SelectItem(row);
}

}  // namespace app
