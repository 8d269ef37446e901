#include "uikit/label.h"

#include "uikit/attributes.h"
#include "uikit/canvas.h"
#include "uikit/paint_manager.h"

namespace uikit {

std::string CLabelUI::GetClass() const { return "LabelUI"; }

void CLabelUI::SetFont(int index) {
    font_ = index;
    Invalidate();
}

void CLabelUI::SetTextColor(UiColor color) {
    text_color_ = color;
    Invalidate();
}

void CLabelUI::SetTextStyle(UINT style) {
    text_style_ = style;
    Invalidate();
}

void CLabelUI::SetTextPadding(UiRect padding) {
    text_padding_ = padding;
    Invalidate();
}

void CLabelUI::SetShowHtml(bool show) {
    show_html_ = show;
    Invalidate();
}

void CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "font") {
        if (auto v = ParseInt(value)) SetFont(*v);
    } else if (name == "textcolor") {
        if (auto c = ParseColor(value)) SetTextColor(*c);
    } else if (name == "disabledtextcolor") {
        if (auto c = ParseColor(value)) SetDisabledTextColor(*c);
    } else if (name == "align") {
        UINT style = text_style_ & ~(DT_CENTER | DT_RIGHT);
        if (value.find("center") != std::string_view::npos) style |= DT_CENTER;
        if (value.find("right") != std::string_view::npos) style |= DT_RIGHT;
        SetTextStyle(style);
    } else if (name == "valign") {
        UINT style = text_style_ & ~(DT_VCENTER | DT_BOTTOM);
        if (value.find("vcenter") != std::string_view::npos ||
            value.find("center") != std::string_view::npos) {
            style |= DT_VCENTER;
        }
        if (value.find("bottom") != std::string_view::npos) style |= DT_BOTTOM;
        SetTextStyle(style);
    } else if (name == "endellipsis") {
        SetTextStyle(ParseBool(value) ? text_style_ | DT_END_ELLIPSIS
                                      : text_style_ & ~DT_END_ELLIPSIS);
    } else if (name == "multiline") {
        SetTextStyle(ParseBool(value) ? (text_style_ & ~DT_SINGLELINE) | DT_WORDBREAK
                                      : (text_style_ & ~DT_WORDBREAK) | DT_SINGLELINE);
    } else if (name == "textpadding") {
        if (auto r = ParseRect(value)) SetTextPadding(*r);
    } else if (name == "showhtml") {
        SetShowHtml(ParseBool(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

int CLabelUI::LinkAt(UiPoint point) const {
    for (std::size_t i = 0; i < link_rects_.size(); ++i) {
        if (link_rects_[i].Contains(point)) return static_cast<int>(i);
    }
    return -1;
}

void CLabelUI::DoEvent(TEventUI& event) {
    if (event.Type == UiEventType::kButtonUp && show_html_ && IsEnabled()) {
        int link = LinkAt(event.ptMouse);
        if (link >= 0) {
            SendNotify(kNotifyLink, static_cast<WPARAM>(link));
            return;
        }
    }
    CControlUI::DoEvent(event);
}

void CLabelUI::PaintText(UiCanvas& canvas) { PaintTextIn(canvas, 0); }

void CLabelUI::PaintTextIn(UiCanvas& canvas, UiColor color) {
    std::string text = GetText();
    if (text.empty()) {
        link_rects_.clear();
        return;
    }
    CPaintManagerUI& manager = canvas.Manager();
    if (color == 0) {
        if (IsEnabled()) {
            color = text_color_ != 0 ? text_color_ : manager.GetDefaultTextColor();
        } else {
            color = disabled_text_color_ != 0 ? disabled_text_color_
                                              : manager.GetDefaultDisabledColor();
        }
    }
    link_rects_.clear();
    canvas.DrawText(pos_.Deflate(text_padding_), text, color, font_, text_style_, show_html_,
                    &link_rects_);
}

std::optional<TextFit> CLabelUI::MeasureTextFit(CPaintManagerUI& manager) const {
    const std::string text = GetText();
    if (text.empty()) return std::nullopt;
    const UiRect room = pos_.Deflate(text_padding_);
    TextFit fit;
    fit.text = text;
    fit.needed = UiCanvas::MeasureText(manager, text, font_, text_style_, show_html_, room.Width());
    fit.room = {room.Width(), room.Height()};
    fit.ellipsised = (text_style_ & DT_END_ELLIPSIS) && !(text_style_ & DT_WORDBREAK);
    return fit;
}

CTextUI::CTextUI() { SetTextStyle(DT_WORDBREAK); }

std::string CTextUI::GetClass() const { return "TextUI"; }

}  // namespace uikit
