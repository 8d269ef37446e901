#include "app/list_row_controls.h"

#include "app/screen.h"
#include "app/store/database.h"
#include "app/store/text_encoding.h"

namespace app {

std::string KeptText(std::string_view stored, size_t max_bytes) { return CutToBytes(AnsiToUtf8(stored), max_bytes); }

uikit::CButtonUI* RowImageButton(const char* name, const std::string& image_text, const char* attributes) {
    auto* button = new uikit::CButtonUI;
    button->SetName(name);
    button->SetNormalImage(image_text);
    button->SetHotImage(image_text);
    button->SetPushedImage(image_text);
    button->ApplyAttributeList(attributes);
    return button;
}

uikit::CListContainerElementUI* EmptyListRow(uikit::UiRect padding) {
    auto* row = new uikit::CListContainerElementUI;
    row->SetFixedHeight(25);
    row->SetBorderSize(1);
    row->SetBorderColor(0xFF808080);
    row->SetPadding(padding);
    return row;
}

uikit::CLabelUI* RowLabel(const char* name, const std::string& attributes, const std::string& text) {
    auto* label = new uikit::CLabelUI;
    label->SetName(name);
    label->ApplyAttributeList(attributes);
    label->SetText(text);
    return label;
}

uikit::CControlUI* EnclosingListRow(uikit::CControlUI* control) {
    for (uikit::CControlUI* c = control; c; c = c->GetParent()) {
        if (uikit::AsListItem(c)) return c;
    }
    return nullptr;
}

void SelectEnclosingRow(uikit::CControlUI* control) {
    uikit::CControlUI* row = EnclosingListRow(control);
    uikit::IListItemUI* item = row ? uikit::AsListItem(row) : nullptr;
    if (item && item->GetOwner()) item->GetOwner()->SelectItem(item->GetIndex());
}

uikit::CListUI* FindListControl(std::string_view name) {
    return dynamic_cast<uikit::CListUI*>(FindControl(name));
}

uikit::CControlUI* SelectedListRow(uikit::CListUI* list) {
    if (!list || list->GetCurSel() < 0) return nullptr;
    return list->GetItemAt(list->GetCurSel());
}

void RemoveListRowOf(uikit::CListUI* list, const char* item_name, bool in_user_data, int id) {
    if (!list) return;
    for (int index = 0; index < list->GetCount(); ++index) {
        const uikit::CControlUI* item = FindChildControl(list->GetItemAt(index), item_name);
        if (item && ParseNumber(in_user_data ? item->GetUserData() : item->GetText()) == id) {
            list->RemoveAt(index);
            return;
        }
    }
}

}  // namespace app
