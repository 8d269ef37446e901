#include "app/accounts/account_lists.h"

#include <array>
#include <string>

#include "app/accounts/account_form_fields.h"
#include "app/accounts/account_slots.h"
#include "app/store/database.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "app/store/text_encoding.h"
#include "uikit/button.h"
#include "uikit/list.h"

namespace {

// Stored texts up to the widest field (the registrar address) are shown whole.
constexpr size_t kShownTextCapacity = kAccountServerMaxBytes + 1;

struct Cell {
    std::string text;
    const char* attributes;
    int width;
};

uikit::CListUI* FindList(std::string_view name) { return dynamic_cast<uikit::CListUI*>(FindControl(name)); }

std::string Shown(const std::string& stored) { return AnsiToWide(stored, kShownTextCapacity); }

std::string PhoneTypeText(const AccountSlot& slot) {
    return SkinText(slot.phone_type ? "uistr_desk_phone" : "uistr_soft_phone");
}

uikit::CButtonUI* TextCell(const Cell& cell) {
    auto* button = new uikit::CButtonUI;
    button->SetShowHtml(true);
    button->SetText(cell.text);
    button->ApplyAttributeList(cell.attributes);
    button->ApplyAttributeList("width=\"" + std::to_string(cell.width) + "\"");
    return button;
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
    buttons->ApplyAttributeList("width=\"100\" padding=\"10,0,0,0\"");
    buttons->Add(RowButton("acnt_edit", "edit.png",
                           english ? "tooltip=\"Edit\" width=\"16\" height=\"16\""
                                   : "tooltip=\"编辑\" width=\"16\" height=\"16\""));
    buttons->Add(RowButton("acnt_del", "delete.png",
                           english ? "tooltip=\"Delete\" width=\"16\" height=\"16\""
                                   : "tooltip=\"删除\" width=\"16\" height=\"16\""));
    return buttons;
}

uikit::CListContainerElementUI* AccountRow(size_t slot_index, bool chinese_widths) {
    const AccountSlot& slot = g_accounts[slot_index];
    const ServerParts server = SplitServer(slot.reg_srv);
    const Cell cells[] = {
        {Shown(slot.reg_isp), "align=\"left\" padding=\"2,0,0,0\"", chinese_widths ? 80 : 75},
        {Shown(slot.reg_disp_name), "align=\"left\" padding=\"10,0,0,0\"", chinese_widths ? 90 : 80},
        {Shown(slot.reg_user), "align=\"left\" padding=\"10,0,0,0\"", 80},
        {PhoneTypeText(slot), "visible=\"true\" align=\"left\" padding=\"10,0,0,0\"", chinese_widths ? 50 : 70},
        {Shown(server.host), "align=\"left\" padding=\"6,0,0,0\"", 120},
        {Shown(server.port), "align=\"left\"", 40},
        {slot.status, "align=\"left\"", 78},
    };
    auto* row = new uikit::CListContainerElementUI;
    row->ApplyAttributeList("height=\"25\" bordersize=\"1\" bordercolor=\"#808080\" padding=\"8,0,0,0\"");
    auto* line = new uikit::CHorizontalLayoutUI;
    line->ApplyAttributeList("inset=\"8,5,3,5\"");
    for (const Cell& cell : cells) line->Add(TextCell(cell));
    line->Add(EditAndDeleteButtons());
    row->Add(line);
    row->SetUserData(std::to_string(slot_index));
    return row;
}

// The list's own colour of a selected row, so the default account stands out.
constexpr uikit::UiColor kDefaultRowColour = 0xFFE4E0AA;

std::array<Cell, 4> LineAccountCells(const AccountSlot& slot) {
    return {{
        {Shown(slot.reg_isp), "align=\"left\" padding=\"5,0,5,0\"", 120},
        {Shown(slot.reg_disp_name), "align=\"left\" padding=\"5,0,5,0\"", 120},
        {Shown(slot.reg_user), "align=\"left\" padding=\"5,0,5,0\"", 100},
        {slot.status, "align=\"left\" padding=\"10,0,0,0\"", 80},
    }};
}

uikit::CListContainerElementUI* LineAccountRow(size_t slot_index) {
    const AccountSlot& slot = g_accounts[slot_index];
    auto* row = new uikit::CListContainerElementUI;
    row->ApplyAttributeList("height=\"25\" bordersize=\"1\" bordercolor=\"#FF808080\" padding=\"0,0,2,0\"");
    auto* line = new uikit::CHorizontalLayoutUI;
    for (const Cell& cell : LineAccountCells(slot)) line->Add(TextCell(cell));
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
    const std::array<Cell, 4> cells = LineAccountCells(slot);
    if (!line || line->GetChildCount() != static_cast<int>(cells.size())) return false;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (line->GetChildAt(static_cast<int>(i))->GetText() != cells[i].text) return false;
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
    const bool chinese_widths = ReadLanguage() == 0;
    if (uikit::CListUI* list = FindList("acnt_list")) {
        list->RemoveAll();
        for (size_t slot = 0; slot < ACCOUNT_SLOT_COUNT; ++slot) {
            if (!g_accounts[slot].reg_srv.empty()) list->Add(AccountRow(slot, chinese_widths));
        }
    }
    ShowControl("acnt_new", false);
    ShowControl("acnt_apply", false);
    ShowControl("acnt_clear", false);
}

void FillLineAccountList() {
    uikit::CListUI* list = FindList("more_line_cfg_list");
    // The status tick asks every second; rebuilding an unchanged list would repaint it.
    if (!list || LineListShowsAccounts(*list)) return;
    list->RemoveAll();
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
