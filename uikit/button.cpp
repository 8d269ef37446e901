/*
 * Implements push buttons and option buttons on top of the label control. Mouse events move a
 * button through pushed, captured and hot states; a release that EndPress accepts calls Activate,
 * which keys and scripts share and which raises the click notification. Options extend Activate to
 * select or toggle, and Selected walks the whole control tree under the paint manager's root to
 * clear the other options of the same group. Painting picks a state image or text color from the
 * current state, with an option's selected look taking precedence.
 */
#include "uikit/button.h"

#include <functional>

#include "uikit/attributes.h"
#include "uikit/canvas.h"
#include "uikit/messages.h"
#include "uikit/paint_manager.h"

namespace uikit {
namespace {

// Calls `visit` for every option of the tree below `root`.
void ForEachOption(CControlUI* root, const std::function<void(COptionUI*)>& visit) {
    if (!root) return;
    // dynamic_cast finds options of any subclass at any depth, including the option that started
    // the walk.
    if (auto* option = dynamic_cast<COptionUI*>(root)) visit(option);
    for (int i = 0; i < root->GetChildCount(); ++i) ForEachOption(root->GetChildAt(i), visit);
}

}  // namespace

std::string CButtonUI::GetClass() const { return "ButtonUI"; }

void CButtonUI::SetStateImage(ImageState state, std::string image) {
    images_.Set(state, std::move(image));
    Invalidate();
}

bool CButtonUI::Activate() {
    if (!CControlUI::Activate()) return false;
    SendNotify(kNotifyClick);
    return true;
}

void CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    if (images_.SetAttribute(name, value)) {
        Invalidate();
    } else if (name == "hottextcolor") {
        if (auto c = ParseColor(value)) SetHotTextColor(*c);
    } else if (name == "pushedtextcolor") {
        if (auto c = ParseColor(value)) SetPushedTextColor(*c);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEventType::kButtonDown:
        case UiEventType::kDblClick:
            // A double click presses the button like a plain press, but only a plain button-down
            // selects the enclosing list row.
            if (pos_.Contains(event.ptMouse) && IsEnabled()) {
                button_state_ |= UISTATE_PUSHED | UISTATE_CAPTURED;
                Invalidate();
                if (event.Type == UiEventType::kButtonDown) SelectEnclosingListRow();
            }
            return;
        case UiEventType::kMouseMove:
            // While captured, the pushed flag follows whether the pointer is over the button, so
            // dragging off and back shows it rising and sinking.
            if (button_state_ & UISTATE_CAPTURED) {
                bool inside = pos_.Contains(event.ptMouse);
                button_state_ = inside ? button_state_ | UISTATE_PUSHED
                                       : button_state_ & ~UISTATE_PUSHED;
                Invalidate();
            }
            return;
        case UiEventType::kButtonUp:
            // Activation happens only when EndPress, given the release point, returns true.
            if (EndPress(event.ptMouse)) Activate();
            return;
        case UiEventType::kMouseEnter:
            if (IsEnabled()) SetHot(true);
            return;
        case UiEventType::kMouseLeave:
            SetHot(false);
            return;
        case UiEventType::kKeyDown:
            // Space and Return go through the same Activate as a mouse click, so they also raise
            // click.
            if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) Activate();
            return;
        default:
            CLabelUI::DoEvent(event);
    }
}

void CButtonUI::PaintStatusImage(UiCanvas& canvas) {
    // The states are passed in precedence order, disabled first, then pushed, hot and focused.
    images_.DrawFirst(PaintState(),
                      {ImageState::kDisabled, ImageState::kPushed, ImageState::kHot,
                       ImageState::kFocused},
                      [&](const std::string& image) { return DrawImage(canvas, image); });
}

void CButtonUI::PaintText(UiCanvas& canvas) {
    UiColor color = 0;
    // A color of 0 means unset, so pushed and hot colors apply only when configured and the button
    // is enabled; pushed is checked before hot, and otherwise 0 is passed on.
    if (IsEnabled() && (button_state_ & UISTATE_PUSHED) && pushed_text_color_ != 0) {
        color = pushed_text_color_;
    } else if (IsEnabled() && (button_state_ & UISTATE_HOT) && hot_text_color_ != 0) {
        color = hot_text_color_;
    }
    PaintTextIn(canvas, color);
}

COptionUI::~COptionUI() = default;

std::string COptionUI::GetClass() const { return "OptionUI"; }

void COptionUI::SetGroup(std::string group) {
    group_ = std::move(group);
}

void COptionUI::Selected(bool selected) {
    // Setting the value it already has returns early, with no repaint or notification.
    if (selected_ == selected) return;
    selected_ = selected;
    if (selected && !group_.empty() && GetManager()) {
        // Other options are cleared by writing selected_ directly rather than through Selected, so
        // only this option raises selectchanged; the search covers the whole tree under the root,
        // not only siblings.
        ForEachOption(GetManager()->GetRoot(), [this](COptionUI* other) {
            if (other != this && other->group_ == group_ && other->selected_) {
                other->selected_ = false;
                other->Invalidate();
            }
        });
    }
    Invalidate();
    // A grouped option reports only becoming selected: a radio button losing its selection sends
    // nothing.
    if (group_.empty() || selected) SendNotify(kNotifySelectChanged);
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;
    // An ungrouped option toggles, so clicking a checked box unchecks it; a grouped one always
    // selects, so clicking the already selected radio button changes nothing.
    Selected(group_.empty() ? !selected_ : true);
    return true;
}

void COptionUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "group") {
        SetGroup(std::string(value));
    } else if (name == "selected") {
        // Selecting from markup runs the group clearing, which sees group_ only if the group
        // attribute came earlier and finds others only once a manager is attached.
        Selected(ParseBool(value));
    } else if (name == "selectedimage") {
        SetSelectedImage(std::string(value));
    } else if (name == "selectedhotimage") {
        SetSelectedHotImage(std::string(value));
    } else if (name == "foreimage") {
        SetForeImage(std::string(value));
    } else if (name == "selectedtextcolor") {
        if (auto c = ParseColor(value)) SetSelectedTextColor(*c);
    } else if (name == "selectedbkcolor") {
        if (auto c = ParseColor(value)) selected_bk_color_ = *c;
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

void COptionUI::PaintStatusImage(UiCanvas& canvas) {
    // The selected background fill goes under every image; a color of 0 means none.
    if (selected_ && selected_bk_color_ != 0) canvas.FillRect(pos_, selected_bk_color_);
    bool drawn = false;
    if (selected_) {
        // A hovered selected option prefers the selected-hot image, then the selected image, and
        // falls back to the ordinary state images only when neither drew.
        if ((button_state_ & UISTATE_HOT) && !selected_hot_image_.empty()) {
            drawn = DrawImage(canvas, selected_hot_image_);
        }
        if (!drawn && !selected_image_.empty()) drawn = DrawImage(canvas, selected_image_);
    }
    if (!drawn) CButtonUI::PaintStatusImage(canvas);
    // The fore image is drawn last, on top, in every state.
    if (!fore_image_.empty()) DrawImage(canvas, fore_image_);
}

void COptionUI::PaintText(UiCanvas& canvas) {
    // While selected, a configured selected text color overrides the pushed and hot colors.
    if (selected_ && selected_text_color_ != 0) {
        PaintTextIn(canvas, selected_text_color_);
    } else {
        CButtonUI::PaintText(canvas);
    }
}

}  // namespace uikit
