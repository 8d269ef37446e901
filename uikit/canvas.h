// Drawing for controls: colours, borders, images and text (with inline markup) on a Cairo
// context, with fonts and pictures from the paint manager.
#pragma once

#include <string_view>
#include <vector>

#include "uikit/image.h"
#include "uikit/types.h"

typedef struct _cairo cairo_t;

namespace uikit {

class CPaintManagerUI;

class UiCanvas {
public:
    UiCanvas(cairo_t* cr, CPaintManagerUI& manager);

    cairo_t* Context() const { return cr_; }
    CPaintManagerUI& Manager() const { return manager_; }
    // The smallest rectangle that holds what this drawing may change.
    UiRect ClipBounds() const;

    void FillRect(const UiRect& rect, UiColor color);
    void DrawBorder(const UiRect& rect, int size, UiColor color);
    // Draws one image attribute into `control_rect`; false when the picture is missing.
    bool DrawImage(const UiRect& control_rect, const ImageSpec& spec);
    bool DrawImage(const UiRect& control_rect, std::string_view image_text);
    // Draws text in `rect`. With `html` the inline markup is rendered and the rectangles of the
    // {a} links are stored in `link_rects` by link index (when given).
    void DrawText(const UiRect& rect, std::string_view text, UiColor color, int font, UINT style,
                  bool html, std::vector<UiRect>* link_rects = nullptr);

    // The size a text takes as DrawText lays it out, before any ellipsis: on one line, or with
    // DT_WORDBREAK wrapped to `width`. The width is the laid-out one, the height that of the ink.
    static UiSize MeasureText(CPaintManagerUI& manager, std::string_view text, int font, UINT style,
                              bool html, int width);

    // Clipping to a rectangle until the matching PopClip.
    void PushClip(const UiRect& rect);
    void PopClip();

private:
    cairo_t* cr_;
    CPaintManagerUI& manager_;
};

}  // namespace uikit
