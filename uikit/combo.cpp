#include "uikit/combo.h"

#include "uikit/attributes.h"
#include "uikit/canvas.h"
#include "uikit/inline_text.h"
#include "uikit/label.h"
#include "uikit/messages.h"
#include "uikit/kit.h"
#include "uikit/paint_manager.h"
#include "uikit/window.h"

namespace uikit {

// The chosen row's text on the closed combo; a name wider than the box ends in an ellipsis.
constexpr UINT kFaceStyle = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

std::string CComboUI::GetClass() const { return "ComboUI"; }

bool CComboUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CComboUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    if (IListItemUI* row = AsListItem(control)) row->SetOwner(this);
    if (cur_sel_ >= index) ++cur_sel_;
    ReindexRows(*this, 0);
    return true;
}

bool CComboUI::Remove(CControlUI* control) { return RemoveAt(GetItemIndex(control)); }

bool CComboUI::RemoveAt(int index) {
    if (!CContainerUI::RemoveAt(index)) return false;
    cur_sel_ = SelectionAfterRemoval(cur_sel_, index);
    ReindexRows(*this, 0);
    Invalidate();
    return true;
}

void CComboUI::RemoveAll() {
    cur_sel_ = -1;
    CContainerUI::RemoveAll();
    Invalidate();
}

bool CComboUI::SelectItem(int index, bool take_focus) {
    if (index == cur_sel_) return true;
    int old = cur_sel_;
    if (!MoveSelectionMark(*this, cur_sel_, index)) {
        Invalidate();
        return false;
    }
    if (take_focus) SetFocus();
    Invalidate();
    SendNotify(kNotifyItemSelect, static_cast<WPARAM>(index), old);
    return true;
}

void CComboUI::OnItemClick(int index, bool activate) {
    ReportRowClick(GetManager(), GetItemAt(index), activate);
}

std::string CComboUI::GetText() const {
    CControlUI* row = GetItemAt(cur_sel_);
    return row ? row->GetText() : std::string();
}

std::string CComboUI::DropDownText(CControlUI* row) const {
    const auto* label = dynamic_cast<CLabelUI*>(row);
    if (!style_.show_html && !(label && label->IsShowHtml())) return row->GetText();
    // A menu item draws plain text: the words the row shows, without their markup.
    return InlineTextPlain(ParseInlineMarkup(row->GetText()));
}

bool CComboUI::Activate() {
    if (!CControlUI::Activate()) return false;
    PopupMenu menu;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* row = GetItemAt(i);
        if (!row->IsOwnVisible()) continue;
        menu.AppendItem(static_cast<UINT>(i + 1), DropDownText(row), row->IsEnabled());
    }
    if (menu.items.empty() || !ActiveBackend()) return false;
    SendNotify(kNotifyDropDown);
    CWindowWnd* owner = GetManager() ? GetManager()->GetPaintWindow() : nullptr;
    UiPoint at{pos_.left, pos_.bottom};
    if (owner) at = owner->ClientToScreen(at);
    UINT chosen = ActiveBackend()->TrackPopupMenu(owner, menu, at);
    if (chosen == 0) return false;
    SelectItem(static_cast<int>(chosen) - 1);
    return true;
}

void CComboUI::SetAttribute(std::string_view name, std::string_view value) {
    if (style_.SetAttribute(name, value)) return;
    if (name == "textpadding") {
        if (auto r = ParseRect(value)) text_padding_ = *r;
    } else if (images_.SetAttribute(name, value)) {
        return;
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CComboUI::SetPos(UiRect pos) {
    // The rows are shown only in the drop-down, so they get no place in the window.
    CControlUI::SetPos(pos);
}

CControlUI* CComboUI::FindControlAt(UiPoint point) { return CControlUI::FindControlAt(point); }

void CComboUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEventType::kButtonDown:
        case UiEventType::kDblClick:
            BeginPress();
            return;
        case UiEventType::kButtonUp:
            if (EndPress(event.ptMouse)) Activate();
            return;
        case UiEventType::kMouseEnter:
            SetHot(true);
            return;
        case UiEventType::kMouseLeave:
            SetHot(false);
            return;
        case UiEventType::kKeyDown:
            if (event.chKey == VK_UP && cur_sel_ > 0) SelectItem(cur_sel_ - 1);
            if (event.chKey == VK_DOWN && cur_sel_ + 1 < GetCount()) SelectItem(cur_sel_ + 1);
            return;
        default:
            CContainerUI::DoEvent(event);
    }
}

std::optional<TextFit> CComboUI::MeasureTextFit(CPaintManagerUI& manager) const {
    const CControlUI* row = GetItemAt(cur_sel_);
    if (!row || row->GetText().empty()) return std::nullopt;
    const UiRect room = pos_.Deflate(text_padding_);
    return TextFit{row->GetText(),
                   UiCanvas::MeasureText(manager, row->GetText(), style_.font, kFaceStyle, style_.show_html, room.Width()),
                   {room.Width(), room.Height()}, true};
}

void CComboUI::DoPaint(UiCanvas& canvas, const UiRect& dirty) {
    if (pos_.Intersect(dirty).IsEmpty()) return;
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    images_.DrawFirst(PaintState(), {ImageState::kDisabled, ImageState::kPushed, ImageState::kHot},
                      [&](const std::string& image) { return DrawImage(canvas, image); });
    CControlUI* row = GetItemAt(cur_sel_);
    if (row) {
        UiColor color = IsEnabled() ? style_.text_color : style_.disabled_text_color;
        canvas.DrawText(pos_.Deflate(text_padding_), row->GetText(), color, style_.font, kFaceStyle,
                        style_.show_html);
    }
    PaintBorder(canvas);
}

}  // namespace uikit
