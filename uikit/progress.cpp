#include "uikit/progress.h"

#include <algorithm>

#include "uikit/attributes.h"
#include "uikit/canvas.h"
#include "uikit/paint_manager.h"

namespace uikit {
namespace {
constexpr UiColor kDefaultForeColor = 0xFF3C8CDC;
}

std::string CProgressUI::GetClass() const { return "ProgressUI"; }

void CProgressUI::SetMinValue(int min) {
    min_ = min;
    if (max_ < min_) max_ = min_;
    value_ = std::clamp(value_, min_, max_);
    Invalidate();
}

void CProgressUI::SetMaxValue(int max) {
    max_ = max;
    if (min_ > max_) min_ = max_;
    value_ = std::clamp(value_, min_, max_);
    Invalidate();
}

void CProgressUI::SetValue(int value) {
    value = std::clamp(value, min_, max_);
    if (value == value_) return;
    value_ = value;
    Invalidate();
}

void CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "hor") {
        SetHorizontal(ParseBool(value));
    } else if (name == "min") {
        if (auto v = ParseInt(value)) SetMinValue(*v);
    } else if (name == "max") {
        if (auto v = ParseInt(value)) SetMaxValue(*v);
    } else if (name == "value") {
        if (auto v = ParseInt(value)) SetValue(*v);
    } else if (name == "foreimage") {
        SetForeImage(std::string(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CProgressUI::PaintStatusImage(UiCanvas& canvas) {
    if (max_ <= min_) return;
    UiRect fore = pos_;
    long span = max_ - min_;
    long done = value_ - min_;
    if (horizontal_) {
        fore.right = pos_.left + static_cast<int>(pos_.Width() * done / span);
    } else {
        fore.top = pos_.bottom - static_cast<int>(pos_.Height() * done / span);
    }
    if (fore.IsEmpty()) return;
    if (fore_image_.empty()) {
        canvas.FillRect(fore, kDefaultForeColor);
        return;
    }
    auto spec = ParseImageSpec(fore_image_);
    if (!spec) return;
    // Only the filled part of the picture shows.
    canvas.PushClip(fore);
    canvas.DrawImage(pos_, *spec);
    canvas.PopClip();
}

int CProgressUI::ValueAt(UiPoint point) const {
    long span = max_ - min_;
    long offset = horizontal_ ? point.x - pos_.left : pos_.bottom - point.y;
    long length = horizontal_ ? pos_.Width() : pos_.Height();
    if (length <= 0) return min_;
    return std::clamp(static_cast<int>(min_ + offset * span / length), min_, max_);
}

std::string CSliderUI::GetClass() const { return "SliderUI"; }

UiRect CSliderUI::GetThumbRect() const {
    long span = GetMaxValue() - GetMinValue();
    long done = span > 0 ? GetValue() - GetMinValue() : 0;
    if (IsHorizontal()) {
        int x = pos_.left + (span > 0 ? static_cast<int>((pos_.Width() - thumb_size_.cx) * done / span) : 0);
        int y = (pos_.top + pos_.bottom - thumb_size_.cy) / 2;
        return {x, y, x + thumb_size_.cx, y + thumb_size_.cy};
    }
    int y = pos_.bottom - thumb_size_.cy -
            (span > 0 ? static_cast<int>((pos_.Height() - thumb_size_.cy) * done / span) : 0);
    int x = (pos_.left + pos_.right - thumb_size_.cx) / 2;
    return {x, y, x + thumb_size_.cx, y + thumb_size_.cy};
}

namespace {

constexpr StateImageAttribute kThumbImageAttributes[] = {
    {"thumbimage", ImageState::kNormal},
    {"thumbhotimage", ImageState::kHot},
    {"thumbpushedimage", ImageState::kPushed}};

}  // namespace

void CSliderUI::SetAttribute(std::string_view name, std::string_view value) {
    if (thumb_images_.SetAttribute(name, value, kThumbImageAttributes)) {
        return;
    } else if (name == "thumbsize") {
        if (auto s = ParseSize(value)) thumb_size_ = *s;
    } else if (name == "step") {
        if (auto v = ParseInt(value)) SetChangeStep(*v);
    } else {
        CProgressUI::SetAttribute(name, value);
    }
}

void CSliderUI::SetValueByUser(int value) {
    int before = GetValue();
    SetValue(value);
    if (GetValue() != before) SendNotify(kNotifyValueChanged);
}

void CSliderUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UiEventType::kButtonDown:
        case UiEventType::kDblClick:
            if (IsEnabled()) {
                button_state_ |= UISTATE_CAPTURED | UISTATE_PUSHED;
                press_value_ = GetValue();
                Invalidate();
            }
            return;
        case UiEventType::kMouseMove:
            if (button_state_ & UISTATE_CAPTURED) SetValue(ValueAt(event.ptMouse));
            return;
        case UiEventType::kButtonUp:
            if (button_state_ & UISTATE_CAPTURED) {
                button_state_ &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
                SetValue(ValueAt(event.ptMouse));
                Invalidate();
                if (GetValue() != press_value_) SendNotify(kNotifyValueChanged);
            }
            return;
        case UiEventType::kScrollWheel: {
            int delta = static_cast<int>(static_cast<LPARAM>(event.wParam));
            SetValueByUser(GetValue() + (delta > 0 ? step_ : -step_));
            return;
        }
        case UiEventType::kMouseEnter:
            SetHot(true);
            return;
        case UiEventType::kMouseLeave:
            SetHot(false);
            return;
        default:
            CProgressUI::DoEvent(event);
    }
}

void CSliderUI::PaintStatusImage(UiCanvas& canvas) {
    CProgressUI::PaintStatusImage(canvas);
    const UiRect thumb = GetThumbRect();
    const bool drawn = thumb_images_.DrawFirst(
        PaintState(), {ImageState::kPushed, ImageState::kHot},
        [&](const std::string& image) { return canvas.DrawImage(thumb, image); });
    if (!drawn) canvas.FillRect(thumb, 0xFF606060);
}

}  // namespace uikit
