/*
 * Draws the kit's controls with cairo and lays out text with Pango. Colors are 0xAARRGGBB values
 * split into channels; pictures come from the paint manager's image cache and are drawn as one
 * stretched patch or as nine patches around fixed corners. Text goes through TextLayout, which
 * makes it valid UTF-8 and, for markup, turns inline runs into Pango attributes with placeholder
 * characters for pictures and gaps. DrawText then positions the layout by the DT_ flags, paints
 * pictures over their placeholders and reports link rectangles. PushClip and PopClip must pair,
 * since they save and restore the whole cairo state.
 */
#include "uikit/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "uikit/control.h"
#include "uikit/inline_text.h"
#include "uikit/paint_manager.h"
#include "uikit/picture_surface.h"

namespace uikit {
namespace {

void SetColor(cairo_t* cr, UiColor color) {
    // Alpha is the top byte, then red, green and blue; each is scaled to 0..1 for cairo.
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

// Draws the part `src` of the picture stretched over `dst`.
void DrawPatch(cairo_t* cr, cairo_surface_t* surface, const UiRect& src, const UiRect& dst,
               double alpha) {
    // Skipping empty rectangles also keeps the scale below from dividing by a zero width or
    // height.
    if (src.IsEmpty() || dst.IsEmpty()) return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
    cairo_clip(cr);
    // Translating then scaling maps src onto dst: a 10-pixel-wide src over a 30-pixel dst scales
    // by 3, and the source offset of -src.left puts src's corner at dst's corner.
    cairo_translate(cr, dst.left, dst.top);
    cairo_scale(cr, static_cast<double>(dst.Width()) / src.Width(),
                static_cast<double>(dst.Height()) / src.Height());
    cairo_set_source_surface(cr, surface, -src.left, -src.top);
    // PAD repeats edge pixels past the picture's border, so scaled sampling at its outer edges
    // blends with those pixels instead of with transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

struct PangoLayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, PangoLayoutDeleter>;

PangoFontDescription* Describe(const FontSpec& font, bool bold, bool italic) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.family.c_str());
    // Sizes are absolute pixel sizes in Pango units; a size below 1 is raised to 1.
    pango_font_description_set_absolute_size(desc, std::max(1, font.size) * PANGO_SCALE);
    // A run's bold and italic add to the font's own; they cannot turn off a bold font.
    pango_font_description_set_weight(desc, bold || font.bold ? PANGO_WEIGHT_BOLD
                                                              : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, italic || font.italic ? PANGO_STYLE_ITALIC
                                                                 : PANGO_STYLE_NORMAL);
    return desc;
}

void Insert(PangoAttrList* list, PangoAttribute* attr, std::size_t start, std::size_t end) {
    // Pango attribute indices are byte offsets into the UTF-8 text; the list takes ownership of
    // attr.
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attr);
}

guint16 Channel(UiColor color, int shift) {
    // Pango channels are 16 bits; multiplying by 257 maps 0xFF to 0xFFFF and 0x80 to 0x8080.
    return static_cast<guint16>(((color >> shift) & 0xFF) * 257);
}

// An inline picture waiting to be drawn where its placeholder character landed.
struct InlineImage {
    // Byte offset of the picture's placeholder in the styled text.
    std::size_t index;
    std::shared_ptr<ImageData> image;
};

// Turns inline markup into Pango text with attributes; pictures and gaps become placeholder
// characters of their size.
struct StyledText {
    std::string text;
    // Owned by this struct and released in its destructor.
    PangoAttrList* attrs = pango_attr_list_new();
    std::vector<std::pair<std::size_t, std::size_t>> links;  // byte ranges by link index
    std::vector<InlineImage> images;
    ~StyledText() { pango_attr_list_unref(attrs); }
};

void BuildStyled(const InlineText& inline_text, CPaintManagerUI& manager, int base_font,
                 StyledText& out) {
    static constexpr char kPlaceholder[] = "\xEF\xBF\xBC";  // U+FFFC
    // Each link starts as the empty range (npos, 0) so min and max below can widen it; a link with
    // no text keeps npos and later yields an empty rectangle.
    out.links.assign(inline_text.links.size(), {std::string::npos, 0});
    for (const TextRun& run : inline_text.runs) {
        std::size_t start = out.text.size();
        switch (run.kind) {
            case TextRun::Kind::kText:
                out.text += run.text;
                break;
            case TextRun::Kind::kLineBreak:
            case TextRun::Kind::kParagraphBreak:
                // A break adds a newline and skips the font, color and link styling below.
                out.text += '\n';
                continue;
            case TextRun::Kind::kGap:
            case TextRun::Kind::kImage: {
                // A gap is a placeholder run.gap pixels wide and 1 high; a picture takes its image
                // size, and a picture that fails to load adds nothing.
                int width = run.gap, height = 1;
                std::shared_ptr<ImageData> image;
                if (run.kind == TextRun::Kind::kImage) {
                    image = manager.GetImage(run.text, std::nullopt);
                    if (!image) continue;
                    width = image->width;
                    height = image->height;
                    out.images.push_back({start, image});
                }
                out.text += kPlaceholder;
                // The shape rises from the baseline (negative y), so a 16x16 picture reserves 16
                // pixels of width and 16 of height above the baseline.
                PangoRectangle rect{0, -height * PANGO_SCALE, width * PANGO_SCALE,
                                    height * PANGO_SCALE};
                Insert(out.attrs, pango_attr_shape_new(&rect, &rect), start, out.text.size());
                continue;
            }
        }
        std::size_t end = out.text.size();
        // A negative run font means the caller's base font.
        const FontSpec& font = manager.GetFont(run.font >= 0 ? run.font : base_font);
        PangoFontDescription* desc = Describe(font, run.bold, run.italic);
        Insert(out.attrs, pango_attr_font_desc_new(desc), start, end);
        pango_font_description_free(desc);
        // Links are underlined, as are runs or fonts marked underline.
        if (run.underline || run.link >= 0 || font.underline) {
            Insert(out.attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
        }
        std::optional<UiColor> color = run.color;
        // A link without its own color takes the manager's default link color.
        if (!color && run.link >= 0) color = manager.GetDefaultLinkColor();
        if (color) {
            Insert(out.attrs,
                   pango_attr_foreground_new(Channel(*color, 16), Channel(*color, 8),
                                             Channel(*color, 0)),
                   start, end);
        }
        // A link spread over several runs gets one range from its first run's start to its last
        // run's end; link indices outside the list are ignored.
        if (run.link >= 0 && run.link < static_cast<int>(out.links.size())) {
            auto& range = out.links[run.link];
            range.first = std::min(range.first, start);
            range.second = std::max(range.second, end);
        }
    }
}

UiRect RangeRect(PangoLayout* layout, std::size_t start, std::size_t end, int x0, int y0) {
    PangoRectangle first, last;
    pango_layout_index_to_pos(layout, static_cast<int>(start), &first);
    // end is exclusive, so the last byte is end - 1; an empty range uses start. Pango units are
    // divided by PANGO_SCALE to pixels and offset by the layout origin.
    pango_layout_index_to_pos(layout, static_cast<int>(end > start ? end - 1 : start), &last);
    int left = std::min(first.x, last.x) / PANGO_SCALE;
    int right = std::max(first.x, last.x + last.width) / PANGO_SCALE;
    int top = std::min(first.y, last.y) / PANGO_SCALE;
    int bottom = std::max(first.y + first.height, last.y + last.height) / PANGO_SCALE;
    return {x0 + left, y0 + top, x0 + right, y0 + bottom};
}

}  // namespace

UiCanvas::UiCanvas(cairo_t* cr, CPaintManagerUI& manager) : cr_(cr), manager_(manager) {}

UiRect UiCanvas::ClipBounds() const {
    double left = 0, top = 0, right = 0, bottom = 0;
    // Rounding outward makes the integer rectangle cover the whole clip.
    cairo_clip_extents(cr_, &left, &top, &right, &bottom);
    return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
            static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom))};
}

void UiCanvas::FillRect(const UiRect& rect, UiColor color) {
    // A color whose alpha byte is 0 draws nothing.
    if (rect.IsEmpty() || (color >> 24) == 0) return;
    SetColor(cr_, color);
    cairo_rectangle(cr_, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(cr_);
}

void UiCanvas::DrawBorder(const UiRect& rect, int size, UiColor color) {
    if (rect.IsEmpty() || size <= 0) return;
    SetColor(cr_, color);
    cairo_set_line_width(cr_, size);
    // The stroke is centered on its path, so insetting by half the width keeps the border inside
    // rect: a 2-pixel border on a 0..10 rect strokes a path from 1 to 9.
    double half = size / 2.0;
    cairo_rectangle(cr_, rect.left + half, rect.top + half, rect.Width() - size,
                    rect.Height() - size);
    cairo_stroke(cr_);
}

bool UiCanvas::DrawImage(const UiRect& control_rect, std::string_view image_text) {
    auto spec = ParseImageSpec(image_text);
    // Image text that does not parse draws nothing and returns false.
    return spec && DrawImage(control_rect, *spec);
}

bool UiCanvas::DrawImage(const UiRect& control_rect, const ImageSpec& spec) {
    std::shared_ptr<ImageData> image = manager_.GetImage(spec.file, spec.mask);
    if (!image) return false;
    UiRect whole{0, 0, image->width, image->height};
    // An empty source means the whole picture; otherwise the source is clipped to the picture.
    UiRect src = spec.source.IsEmpty() ? whole : spec.source.Intersect(whole);
    // An empty dest fills the control; otherwise dest is relative to the control's top-left
    // corner.
    UiRect dst = spec.dest.IsEmpty() ? control_rect
                                     : spec.dest.Offset(control_rect.left, control_rect.top);
    if (src.IsEmpty() || dst.IsEmpty()) return false;
    cairo_surface_t* surface = PictureSurface(cr_, *image);
    if (!surface) return false;
    // A fade of 255 gives alpha 1.0, fully opaque.
    double alpha = spec.fade / 255.0;
    const UiRect& c = spec.corner;
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
        DrawPatch(cr_, surface, src, dst, alpha);
        return true;
    }
    // Nine patches: the corners keep their size, the edges stretch one way, the middle both.
    int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
    int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // With hole set the middle patch is skipped, leaving only the frame.
            if (spec.hole && row == 1 && col == 1) continue;
            DrawPatch(cr_, surface, {sx[col], sy[row], sx[col + 1], sy[row + 1]},
                      {dx[col], dy[row], dx[col + 1], dy[row + 1]}, alpha);
        }
    }
    return true;
}

namespace {

// The Pango layout of a text as the kit shows it: valid UTF-8, markup rendered with `html`.
Layout TextLayout(cairo_t* cr, CPaintManagerUI& manager, std::string_view text, int font, bool html,
                  StyledText& styled) {
    // Pango takes only valid UTF-8; broken sequences show as replacement characters.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    // The string g_utf8_make_valid returns is newly allocated, so it is copied and freed.
    std::string checked(valid);
    g_free(valid);
    Layout layout(pango_cairo_create_layout(cr));
    // Plain text gets no attributes, so the still empty list from StyledText is set on the layout.
    if (html) {
        BuildStyled(ParseInlineMarkup(checked), manager, font, styled);
    } else {
        styled.text = std::move(checked);
    }
    // The base font applies to the whole text; markup runs override it through their attributes.
    PangoFontDescription* desc = Describe(manager.GetFont(font), false, false);
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout.get(), styled.text.data(), static_cast<int>(styled.text.size()));
    pango_layout_set_attributes(layout.get(), styled.attrs);
    return layout;
}

void WrapToWidth(PangoLayout* layout, int width) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    // WORD_CHAR breaks between words and, for a word wider than the width, inside it.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
}

}  // namespace

UiSize UiCanvas::MeasureText(CPaintManagerUI& manager, std::string_view text, int font, UINT style, bool html,
                             int width) {
    if (text.empty()) return {};
    // A 1x1 scratch surface gives the layout a cairo context when measuring outside painting.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    UiSize size;
    {
        StyledText styled;
        Layout layout = TextLayout(cr, manager, text, font, html, styled);
        if (style & DT_WORDBREAK) WrapToWidth(layout.get(), width);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
        // Width comes from the logical extents, which include spacing, and height from the ink
        // extents, the pixels actually drawn.
        size = {logical.width, ink.height};
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return size;
}

void UiCanvas::DrawText(const UiRect& rect, std::string_view text, UiColor color, int font,
                        UINT style, bool html, std::vector<UiRect>* link_rects) {
    if (text.empty() || rect.IsEmpty()) return;
    StyledText styled;
    Layout layout = TextLayout(cr_, manager_, text, font, html, styled);
    // Word wrap takes precedence over the end ellipsis when both flags are set.
    if (style & DT_WORDBREAK) {
        WrapToWidth(layout.get(), rect.Width());
    } else if (style & DT_END_ELLIPSIS) {
        pango_layout_set_width(layout.get(), rect.Width() * PANGO_SCALE);
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);
    int x = rect.left;
    // Rect width 100 and text width 60 give x = left + 20; text wider than rect gets a negative
    // offset and is cut by the clip.
    if (style & DT_CENTER) x = rect.left + (rect.Width() - width) / 2;
    // DT_RIGHT is tested after DT_CENTER, so it wins when both are set.
    if (style & DT_RIGHT) x = rect.right - width;
    int y = rect.top;
    if (style & DT_VCENTER) y = rect.top + (rect.Height() - height) / 2;
    if (style & DT_BOTTOM) y = rect.bottom - height;

    PushClip(rect);
    // This color applies to text without its own foreground attribute.
    SetColor(cr_, color);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout.get());
    for (const InlineImage& item : styled.images) {
        cairo_surface_t* surface = PictureSurface(cr_, *item.image);
        if (!surface) continue;
        // Each picture is drawn at its natural size, bottom-aligned to its placeholder's box.
        UiRect at = RangeRect(layout.get(), item.index, item.index + 1, x, y);
        DrawPatch(cr_, surface, {0, 0, item.image->width, item.image->height},
                  {at.left, at.bottom - item.image->height, at.left + item.image->width, at.bottom},
                  1.0);
    }
    PopClip();
    if (link_rects) {
        // One rectangle per markup link, in link order; a link that produced no text gets an empty
        // rectangle.
        link_rects->clear();
        for (const auto& [start, end] : styled.links) {
            link_rects->push_back(start == std::string::npos
                                      ? UiRect{}
                                      : RangeRect(layout.get(), start, end, x, y));
        }
    }
}

void UiCanvas::PushClip(const UiRect& rect) {
    // Saving the cairo state makes the clip undoable; PopClip also restores the source and
    // transform set after it.
    cairo_save(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr_);
}

void UiCanvas::PopClip() { cairo_restore(cr_); }

}  // namespace uikit
