// Controls that show text: a one-line label and a multi-line text with clickable links.
#pragma once

#include <vector>

#include "uikit/control.h"

namespace uikit {

class CLabelUI : public CControlUI {
public:
    std::string GetClass() const override;

    int GetFont() const { return font_; }
    void SetFont(int index);
    UiColor GetTextColor() const { return text_color_; }
    void SetTextColor(UiColor color);
    UiColor GetDisabledTextColor() const { return disabled_text_color_; }
    void SetDisabledTextColor(UiColor color) { disabled_text_color_ = color; }
    UINT GetTextStyle() const { return text_style_; }
    void SetTextStyle(UINT style);
    const UiRect& GetTextPadding() const { return text_padding_; }
    void SetTextPadding(UiRect padding);
    bool IsShowHtml() const { return show_html_; }
    void SetShowHtml(bool show);

    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(TEventUI& event) override;
    std::optional<TextFit> MeasureTextFit(CPaintManagerUI& manager) const override;

    // Where each {a} of the text was last drawn, by link index.
    const std::vector<UiRect>& GetLinkRects() const { return link_rects_; }

protected:
    void PaintText(UiCanvas& canvas) override;
    // Draws the text in `color` with the label's font, style and padding.
    void PaintTextIn(UiCanvas& canvas, UiColor color);
    // The link index at a point, -1 for none.
    int LinkAt(UiPoint point) const;

private:
    int font_ = -1;
    UiColor text_color_ = 0;
    UiColor disabled_text_color_ = 0;
    UINT text_style_ = DT_VCENTER | DT_SINGLELINE;
    UiRect text_padding_;
    bool show_html_ = false;
    std::vector<UiRect> link_rects_;
};

// Multi-line text; with showhtml its {a} links raise "link" when clicked.
class CTextUI : public CLabelUI {
public:
    CTextUI();
    std::string GetClass() const override;
};

}  // namespace uikit
