// Form controls, list row buttons, scroll bar, slider, progress bar and status marks.
#include <cmath>

#include "resources/painter/canvas.h"
#include "resources/painter/glyphs.h"
#include "resources/painter/pictures.h"

namespace painter {
namespace {

// The rectangle is inset by half a pixel and shrunk by 1, so the 1-pixel border, which is centred
// on the path, covers whole pixels. The path is built again before the stroke, and the hot state
// changes both the gradient and the border colour.
void plain_button(cairo_t* cr, int w, int h, bool hot) {
    rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    if (hot) {
        fill_vertical_gradient(cr, 0, h, rgb(0xEAF4FB), rgb(0xCFE5F5));
    } else {
        fill_vertical_gradient(cr, 0, h, rgb(0xFBFCFD), rgb(0xE3E9EF));
    }
    rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    set_colour(cr, hot ? palette::kAccent : rgb(0xAEBBC8));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The ring radius w/2 - 1.5 keeps the 1.3-wide outline inside the cell. The selection dot has
// radius w/2 - 5, which is 3 pixels in a 16-pixel cell.
void radio(cairo_t* cr, int w, int h, bool hot, bool selected) {
    cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 1.5, 0, 2 * M_PI);
    fill_and_outline(cr, palette::kField, hot ? palette::kAccent : palette::kFieldEdge, 1.3);
    if (selected) {
        cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 5, 0, 2 * M_PI);
        set_colour(cr, palette::kAccent);
        cairo_fill(cr);
    }
}

// When checked, the box takes the accent fill and edge, and a white tick is drawn in a square
// inset by 2 pixels (12 pixels wide at 16).
void checkbox(cairo_t* cr, int w, int h, bool selected) {
    rounded_rect(cr, 1.5, 1.5, w - 3, h - 3, 3);
    fill_and_outline(cr, selected ? palette::kAccent : palette::kField,
                     selected ? palette::kAccentBottom : palette::kFieldEdge, 1.2);
    if (selected) draw_glyph(cr, Glyph::kCheck, 2, 2, w - 4, palette::kWhite);
}

// A 1-pixel divider runs at x = w - 20 from y 4 to h - 4. A 10-pixel triangle sits right of it,
// centred vertically: at h = 22 its top is y 6.
void combo_box(cairo_t* cr, int w, int h) {
    rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    fill_and_outline(cr, palette::kField, palette::kFieldEdge, 1);
    set_colour(cr, palette::kPanelEdge);
    cairo_rectangle(cr, w - 20, 4, 1, h - 8);
    cairo_fill(cr);
    draw_glyph(cr, Glyph::kTriangleDown, w - 15, (h - 10) / 2.0, 10, palette::kInkSoft);
}

// The hot thumb swaps to an accent fill with a darker edge. Both states use a 2-pixel outline.
void thumb(cairo_t* cr, int w, int h, bool hot) {
    cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 1.5, 0, 2 * M_PI);
    fill_and_outline(cr, hot ? palette::kAccent : palette::kField,
                     hot ? palette::kAccentBottom : palette::kAccent, 2);
}

// Two 16-pixel rows: the empty track, then the filled part.
void slider_track(cairo_t* cr, int w, int) {
    // h is ignored, and the rows are placed at fixed heights, so the picture must be 32 pixels
    // high. Each bar is 4 pixels high at y 6 and y 22, centred in its 16-pixel row. The radius of
    // 2, half the bar height, gives round ends.
    rounded_rect(cr, 1, 6, w - 2, 4, 2);
    set_colour(cr, rgb(0xC3CFDB));
    cairo_fill(cr);
    rounded_rect(cr, 1, 22, w - 2, 4, 2);
    set_colour(cr, palette::kAccent);
    cairo_fill(cr);
}

// A radius of h/2 makes both ends semicircular. The gradient runs horizontally across the full
// width. The pattern is destroyed after the fill because cairo_set_source keeps its own reference.
void bar(cairo_t* cr, int w, int h, Colour left, Colour right) {
    rounded_rect(cr, 0, 0, w, h, h / 2.0);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, left.r, left.g, left.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, right.r, right.g, right.b);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}

// Cells of 16x16: up, up hot, down, down hot, thumb, thumb hot, rail, left, left hot, right,
// right hot.
void scroll_bar(cairo_t* cr, int, int) {
    // Each arrow is an up-pointing triangle rotated about its cell centre (x + 8, 8). A turn of 0
    // points up, π points down, -π/2 points left and π/2 points right. The save and restore stop
    // the rotation from carrying into the next cell.
    const auto arrow = [cr](int cell, double turn, bool hot) {
        const double x = cell * 16;
        if (hot) {
            rounded_rect(cr, x + 1, 1, 14, 14, 3);
            set_colour(cr, palette::kPanelEdge);
            cairo_fill(cr);
        }
        cairo_save(cr);
        cairo_translate(cr, x + 8, 8);
        cairo_rotate(cr, turn);
        draw_glyph(cr, Glyph::kTriangleUp, -4.5, -4.5, 9, hot ? palette::kInk : palette::kMuted);
        cairo_restore(cr);
    };
    arrow(0, 0, false);
    arrow(1, 0, true);
    arrow(2, M_PI, false);
    arrow(3, M_PI, true);
    // Cells 4 and 5 hold the normal and hot thumb. The hot one is the darker grey.
    for (int cell : {4, 5}) {
        rounded_rect(cr, cell * 16 + 3, 2, 10, 12, 3);
        set_colour(cr, cell == 4 ? rgb(0xB7C3CF) : rgb(0x8EA2B6));
        cairo_fill(cr);
    }
    // Cell 6 is the flat rail. Together with the ten other cells, this gives 11 × 16 = 176 pixels,
    // matching the picture width.
    cairo_rectangle(cr, 6 * 16, 0, 16, 16);
    set_colour(cr, rgb(0xEBEFF3));
    cairo_fill(cr);
    arrow(7, -M_PI / 2, false);
    arrow(8, -M_PI / 2, true);
    arrow(9, M_PI / 2, false);
    arrow(10, M_PI / 2, true);
}

// Only w is used, for both the centre and the glyph square, so the picture must be square. The
// radius w/2 - 0.5 keeps the edge inside the cell.
void status_mark(cairo_t* cr, int w, Colour fill, Glyph glyph) {
    cairo_arc(cr, w / 2.0, w / 2.0, w / 2.0 - 0.5, 0, 2 * M_PI);
    set_colour(cr, fill);
    cairo_fill(cr);
    draw_glyph(cr, glyph, 2, 2, w - 4, palette::kWhite);
}

// The file kind follows the name: a ".bmp" ending gives a masked BMP, and anything else gives a
// PNG. The lambda copies its arguments. It centres a glyph that is scale × w wide; for example,
// side 20 and scale 0.85 give a 17-pixel glyph offset by 1.5.
Picture glyph_picture(const char* name, int side, Glyph glyph, Colour colour, double scale = 1.0) {
    const FileKind kind = std::string(name).ends_with(".bmp") ? FileKind::kMaskedBmp : FileKind::kPng;
    return {name, side, side, kind, [=](cairo_t* cr, int w, int) {
                const double size = w * scale;
                draw_glyph(cr, glyph, (w - size) / 2, (w - size) / 2, size, colour);
            }};
}

void add_form_controls(std::vector<Picture>& pictures) {
    pictures.push_back({"button_grey.png", 24, 24, FileKind::kPng,
                        [](cairo_t* cr, int w, int h) { plain_button(cr, w, h, false); }});
    pictures.push_back({"button_grey_hot.png", 24, 24, FileKind::kPng,
                        [](cairo_t* cr, int w, int h) { plain_button(cr, w, h, true); }});
    pictures.push_back({"radiobtn_nor.bmp", 16, 16, FileKind::kMaskedBmp,
                        [](cairo_t* cr, int w, int h) { radio(cr, w, h, false, false); }});
    pictures.push_back({"radiobtn_hot.bmp", 16, 16, FileKind::kMaskedBmp,
                        [](cairo_t* cr, int w, int h) { radio(cr, w, h, true, false); }});
    pictures.push_back({"radiobtn_hot_select.bmp", 16, 16, FileKind::kMaskedBmp,
                        [](cairo_t* cr, int w, int h) { radio(cr, w, h, true, true); }});
    pictures.push_back({"checkbox_nor.bmp", 16, 16, FileKind::kMaskedBmp,
                        [](cairo_t* cr, int w, int h) { checkbox(cr, w, h, false); }});
    pictures.push_back({"checkbox_hot_select.bmp", 16, 16, FileKind::kMaskedBmp,
                        [](cairo_t* cr, int w, int h) { checkbox(cr, w, h, true); }});
    // combo_box already has the (cr, w, h) drawing signature, so it is passed directly with no
    // lambda.
    pictures.push_back({"combobox_normal_vol.png", 60, 22, FileKind::kPng, combo_box});
    pictures.push_back({"slider_ms_nor.bmp", 16, 16, FileKind::kMaskedBmp,
                        [](cairo_t* cr, int w, int h) { thumb(cr, w, h, false); }});
    pictures.push_back({"slider_ms_sel.bmp", 16, 16, FileKind::kMaskedBmp,
                        [](cairo_t* cr, int w, int h) { thumb(cr, w, h, true); }});
    // The height of 32 provides the two 16-pixel rows that slider_track draws at fixed positions.
    pictures.push_back({"Slider_nor.bmp", 60, 32, FileKind::kMaskedBmp, slider_track});
    pictures.push_back({"progress_bk.png", 20, 8, FileKind::kPng, [](cairo_t* cr, int w, int h) {
                            bar(cr, w, h, rgb(0xD3DCE5), rgb(0xD3DCE5));
                        }});
    pictures.push_back({"progress_fore.png", 20, 8, FileKind::kPng, [](cairo_t* cr, int w, int h) {
                            bar(cr, w, h, palette::kGreenTop, palette::kAccent);
                        }});
    pictures.push_back({"scrollbar.bmp", 176, 16, FileKind::kMaskedBmp, scroll_bar});
}

void add_row_buttons(std::vector<Picture>& pictures) {
    // glyph_picture sets no backdrop, so the copy is changed before it is pushed.
    Picture dial = glyph_picture("dial.bmp", 20, Glyph::kHandset, palette::kGreenBottom, 0.85);
    dial.backdrop = palette::kField;
    pictures.push_back(dial);
    pictures.push_back(glyph_picture("edit.png", 20, Glyph::kPencil, palette::kAccent, 0.8));
    pictures.push_back(glyph_picture("delete.png", 20, Glyph::kCross, palette::kRedBottom, 0.8));
    pictures.push_back(glyph_picture("add2addr.png", 18, Glyph::kPersonPlus, palette::kAccent));
    pictures.push_back(glyph_picture("callout.png", 18, Glyph::kCallOut, palette::kGreenBottom));
    pictures.push_back(glyph_picture("upper.bmp", 12, Glyph::kTriangleUp, palette::kInkSoft, 0.8));
    pictures.push_back(glyph_picture("down.bmp", 12, Glyph::kTriangleDown, palette::kInkSoft, 0.8));
    // The search picture is the normal grey button with a magnifier inset 4 pixels on each side.
    pictures.push_back({"search.png", 24, 24, FileKind::kPng, [](cairo_t* cr, int w, int h) {
                            plain_button(cr, w, h, false);
                            draw_glyph(cr, Glyph::kSearch, 4, 4, w - 8, palette::kInk);
                        }});
    pictures.push_back({"plus.png", 24, 24, FileKind::kPng, [](cairo_t* cr, int w, int) {
                            status_mark(cr, w, palette::kAccent, Glyph::kPlus);
                        }});
    pictures.push_back(glyph_picture("mic.png", 20, Glyph::kMicrophone, palette::kAccent, 0.9));
    pictures.push_back(glyph_picture("spk.png", 20, Glyph::kSpeaker, palette::kAccent, 0.9));
}

void add_status_marks(std::vector<Picture>& pictures) {
    struct Mark {
        const char* name;
        Colour fill;
        Glyph glyph;
    };
    // Each entry pairs a file name with a fill colour and a glyph. All four are 16 × 16 PNGs drawn
    // by status_mark.
    const Mark marks[] = {{"reg_ok.png", palette::kGreenBottom, Glyph::kCheck},
                          {"reg_do.png", palette::kAccent, Glyph::kRefresh},
                          {"reg_info.png", palette::kInkSoft, Glyph::kInfo},
                          {"reg_stop.png", palette::kRedBottom, Glyph::kCross}};
    for (const Mark& mark : marks) {
        // mark is captured by value, so each closure keeps its own entry after the loop and the
        // local array have ended.
        pictures.push_back({mark.name, 16, 16, FileKind::kPng, [mark](cairo_t* cr, int w, int) {
                                status_mark(cr, w, mark.fill, mark.glyph);
                            }});
    }
}

}  // namespace

// Pictures are appended in a fixed order: form controls, then row buttons, then status marks.
void add_control_pictures(std::vector<Picture>& pictures) {
    add_form_controls(pictures);
    add_row_buttons(pictures);
    add_status_marks(pictures);
}

}  // namespace painter
