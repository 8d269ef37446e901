#include "uikit/control.h"

#include "uikit/attributes.h"
#include "uikit/canvas.h"
#include "uikit/list.h"
#include "uikit/paint_manager.h"
#include "uikit/window.h"

namespace uikit {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    if (manager_) manager_->ReapObjects(this);
}

std::string CControlUI::GetClass() const { return "ControlUI"; }

void CControlUI::SetName(std::string name) {
    if (manager_) manager_->ForgetName(name_);
    name_ = std::move(name);
    if (manager_) manager_->ForgetName(name_);
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
    if (manager_ && manager_ != manager) manager_->ForgetName(name_);
    manager_ = manager;
    parent_ = parent;
    if (manager_) manager_->ForgetName(name_);
}

void CControlUI::SetText(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    Invalidate();
}

bool CControlUI::IsVisible() const {
    for (const CControlUI* c = this; c; c = c->parent_) {
        if (!c->visible_) return false;
    }
    return true;
}

void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) return;
    bool was_focused = IsFocused();
    visible_ = visible;
    if (!visible && manager_ && manager_->GetFocus()) {
        for (CControlUI* c = manager_->GetFocus(); c; c = c->parent_) {
            if (c == this) {
                was_focused = true;
                break;
            }
        }
        if (was_focused) manager_->SetFocus(nullptr);
    }
    // Inside a hidden ancestor nothing on screen moves; showing the ancestor lays it out.
    if (manager_ && (!parent_ || parent_->IsVisible())) manager_->NeedUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    button_state_ = enabled ? 0 : UISTATE_DISABLED;
    Invalidate();
}

bool CControlUI::IsFocused() const { return manager_ && manager_->GetFocus() == this; }

void CControlUI::SetFocus() {
    if (manager_) manager_->SetFocus(this);
}

void CControlUI::SetFloat(bool floating) {
    if (float_ == floating) return;
    float_ = floating;
    NeedParentUpdate();
}

void CControlUI::SetPos(UiRect pos) {
    if (pos.right < pos.left) pos.right = pos.left;
    if (pos.bottom < pos.top) pos.bottom = pos.top;
    if (pos_ == pos) return;
    Invalidate();
    pos_ = pos;
    Invalidate();
}

void CControlUI::SetFixedWidth(int cx) {
    if (cx < 0) return;
    fixed_.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0) return;
    fixed_.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetPadding(UiRect padding) {
    padding_ = padding;
    NeedParentUpdate();
}

UiSize CControlUI::EstimateSize(UiSize) { return fixed_; }

void CControlUI::SetBkColor(UiColor color) {
    bk_color_ = color;
    Invalidate();
}

void CControlUI::SetBorderColor(UiColor color) {
    border_color_ = color;
    Invalidate();
}

void CControlUI::SetBorderSize(int size) {
    border_size_ = size < 0 ? 0 : size;
    Invalidate();
}

void CControlUI::SetBkImage(std::string image) {
    bk_image_ = std::move(image);
    Invalidate();
}

void CControlUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "name") {
        SetName(std::string(value));
    } else if (name == "text") {
        SetText(std::string(value));
    } else if (name == "tooltip") {
        SetToolTip(std::string(value));
    } else if (name == "userdata") {
        SetUserData(std::string(value));
    } else if (name == "visible") {
        SetVisible(ParseBool(value));
    } else if (name == "enabled") {
        SetEnabled(ParseBool(value));
    } else if (name == "mouse") {
        SetMouseEnabled(ParseBool(value));
    } else if (name == "float") {
        SetFloat(ParseBool(value));
    } else if (name == "pos") {
        if (auto rect = ParseRect(value)) {
            float_pos_ = *rect;
            fixed_ = {rect->Width() > 0 ? rect->Width() : 0, rect->Height() > 0 ? rect->Height() : 0};
            NeedParentUpdate();
        }
    } else if (name == "width") {
        if (auto v = ParseInt(value)) SetFixedWidth(*v);
    } else if (name == "height") {
        if (auto v = ParseInt(value)) SetFixedHeight(*v);
    } else if (name == "minwidth") {
        if (auto v = ParseInt(value)) SetMinWidth(*v);
    } else if (name == "minheight") {
        if (auto v = ParseInt(value)) SetMinHeight(*v);
    } else if (name == "maxwidth") {
        if (auto v = ParseInt(value)) SetMaxWidth(*v);
    } else if (name == "maxheight") {
        if (auto v = ParseInt(value)) SetMaxHeight(*v);
    } else if (name == "padding") {
        if (auto rect = ParseRect(value)) SetPadding(*rect);
    } else if (name == "bkcolor" || name == "bkcolor1") {
        if (auto color = ParseColor(value)) SetBkColor(*color);
    } else if (name == "bordercolor") {
        if (auto color = ParseColor(value)) SetBorderColor(*color);
    } else if (name == "bordersize") {
        if (auto v = ParseInt(value)) SetBorderSize(*v);
    } else if (name == "bkimage") {
        SetBkImage(std::string(value));
    }
}

void CControlUI::ApplyAttributeList(std::string_view text) {
    for (const auto& [name, value] : ParseAttributeList(text)) SetAttribute(name, value);
}

void CControlUI::Invalidate() {
    if (!manager_ || pos_.IsEmpty() || !IsVisible()) return;
    manager_->Invalidate(pos_);
}

// A control that is not on screen takes no room: the layout that shows it places it, so its
// changes neither lay the window out nor repaint it.
void CControlUI::NeedParentUpdate() {
    if (manager_ && IsVisible()) manager_->NeedUpdate();
}

void CControlUI::NeedUpdate() {
    if (manager_ && IsVisible()) manager_->NeedUpdate();
}

CControlUI* CControlUI::FindControlAt(UiPoint point) {
    if (!visible_ || !pos_.Contains(point)) return nullptr;
    return mouse_enabled_ ? this : nullptr;
}

void CControlUI::Event(TEventUI& event) { DoEvent(event); }

void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEventType::kSetFocus:
        case UiEventType::kKillFocus:
            Invalidate();
            return;
        case UiEventType::kMouseEnter:
        case UiEventType::kMouseLeave:
        case UiEventType::kMouseMove:
        case UiEventType::kTimer:
        case UiEventType::kKeyDown:
        case UiEventType::kChar:
            return;
        default:
            // Presses, clicks and the wheel go on to the parent: a label in a list row
            // selects the row, the wheel over a label scrolls its list.
            if (parent_) parent_->DoEvent(event);
            return;
    }
}

void CControlUI::DoPaint(UiCanvas& canvas, const UiRect& dirty) {
    if (pos_.Intersect(dirty).IsEmpty()) return;
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    PaintStatusImage(canvas);
    PaintText(canvas);
    PaintBorder(canvas);
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void CControlUI::PaintBkColor(UiCanvas& canvas) {
    if (bk_color_ != 0) canvas.FillRect(pos_, bk_color_);
}

void CControlUI::PaintBkImage(UiCanvas& canvas) {
    if (!bk_image_.empty()) DrawImage(canvas, bk_image_);
}

void CControlUI::PaintBorder(UiCanvas& canvas) {
    if (border_size_ > 0 && border_color_ != 0) canvas.DrawBorder(pos_, border_size_, border_color_);
}

bool CControlUI::DrawImage(UiCanvas& canvas, const std::string& image_text) {
    return canvas.DrawImage(pos_, image_text);
}

void CControlUI::SendNotify(const char* type, WPARAM wParam, LPARAM lParam) {
    if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

void CControlUI::SelectEnclosingListRow() {
    for (CControlUI* c = parent_; c; c = c->parent_) {
        if (IListItemUI* row = AsListItem(c)) {
            if (row->GetOwner()) row->GetOwner()->SelectItem(row->GetIndex());
            return;
        }
    }
}

void CControlUI::SetHot(bool hot) {
    button_state_ = hot ? button_state_ | UISTATE_HOT : button_state_ & ~UISTATE_HOT;
    Invalidate();
}

void CControlUI::BeginPress() {
    if (IsEnabled()) button_state_ |= UISTATE_PUSHED | UISTATE_CAPTURED;
    Invalidate();
}

bool CControlUI::EndPress(UiPoint released_at) {
    if (!(button_state_ & UISTATE_CAPTURED)) return false;
    button_state_ &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
    Invalidate();
    return pos_.Contains(released_at);
}

UINT CControlUI::PaintState() const {
    UINT state = button_state_;
    if (IsFocused()) state |= UISTATE_FOCUSED;
    if (!IsEnabled()) state |= UISTATE_DISABLED;
    return state;
}

}  // namespace uikit
