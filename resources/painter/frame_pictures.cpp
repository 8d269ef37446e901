// Backgrounds of the window, the display boxes and the panels, and the caption buttons.
#include <cmath>

#include "resources/painter/canvas.h"
#include "resources/painter/glyphs.h"
#include "resources/painter/pictures.h"

namespace painter {
namespace {

// This is the height of the dark band at the top of each panel. The 2-pixel accent line sits
// directly below it, at y 30 to 32.
constexpr double kPanelBand = 30;

// After the full-height gradient, a translucent 1-pixel highlight is drawn along the top. A
// fainter line is drawn at y 53, inset 8 pixels on each side.
void main_background(cairo_t* cr, int w, int h) {
    cairo_rectangle(cr, 0, 0, w, h);
    fill_vertical_gradient(cr, 0, h, palette::kFrameTop, palette::kFrameBottom);
    set_colour(cr, rgb(0xFFFFFF, 0.10));
    cairo_rectangle(cr, 0, 0, w, 1);
    cairo_fill(cr);
    set_colour(cr, rgb(0xFFFFFF, 0.07));
    cairo_rectangle(cr, 8, 53, w - 16, 1);
    cairo_fill(cr);
}

// The sheen is min(h/2, 30) high: 19.5 for the 39-pixel box and 30 for the 114-pixel box. It fades
// to full transparency at its lower end.
void display_box(cairo_t* cr, int w, int h) {
    rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 5);
    fill_and_outline(cr, palette::kDisplay, palette::kDisplayEdge, 1);
    // A soft sheen on the upper part; the lower part stays flat for the line icons.
    rounded_rect(cr, 1.5, 1.5, w - 3, std::min(h / 2.0, 30.0), 4);
    fill_vertical_gradient(cr, 1, std::min(h / 2.0, 30.0), palette::kDisplayTop,
                           rgb(0xDDE8F0, 0.0));
}

// Later fills paint over earlier ones. The band covers the top of the base fill, and the 1-pixel
// left edge is drawn last, over both.
void panel_background(cairo_t* cr, int w, int h) {
    cairo_rectangle(cr, 0, 0, w, h);
    set_colour(cr, palette::kPanel);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, w, kPanelBand);
    fill_vertical_gradient(cr, 0, kPanelBand, palette::kFrameTop, rgb(0x233247));
    set_colour(cr, palette::kAccent);
    cairo_rectangle(cr, 0, kPanelBand, w, 2);
    cairo_fill(cr);
    set_colour(cr, palette::kFrameBottom);
    cairo_rectangle(cr, 0, 0, 1, h);
    cairo_fill(cr);
}

void field(cairo_t* cr, int w, int h) {
    rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    fill_and_outline(cr, palette::kField, palette::kFieldEdge, 1);
}

// Caption buttons are strips of equal cells: normal, then hot.
void caption_cells(cairo_t* cr, int cell, std::initializer_list<Glyph> glyphs) {
    int x = 0;
    for (Glyph glyph : glyphs) {
        for (double alpha : {0.72, 1.0}) {
            draw_glyph(cr, glyph, x, 0, cell, rgb(0xFFFFFF, alpha));
            x += cell;
        }
    }
}

// The two states each take an h × h cell, which matches the 40 × 20 help picture. The normal state
// is an outlined ring, and the hot state is a filled accent disc.
void help_button(cairo_t* cr, int, int h) {
    for (int state = 0; state < 2; ++state) {
        const double x = state * h;
        cairo_arc(cr, x + h / 2.0, h / 2.0, h / 2.0 - 1, 0, 2 * M_PI);
        if (state == 0) {
            set_colour(cr, rgb(0xFFFFFF, 0.72));
            cairo_set_line_width(cr, 1.4);
            cairo_stroke(cr);
        } else {
            set_colour(cr, palette::kAccent);
            cairo_fill(cr);
        }
        draw_glyph(cr, Glyph::kQuestion, x + 4, 4, h - 8, palette::kWhite);
    }
}

// Every panel shares the 478-pixel height of the main background. Only the width varies.
void add_panel(std::vector<Picture>& pictures, const char* name, int width) {
    pictures.push_back({name, width, 478, FileKind::kPng, panel_background});
}

}  // namespace

void add_frame_pictures(std::vector<Picture>& pictures) {
    pictures.push_back({"main.png", 335, 478, FileKind::kPng, main_background});
    pictures.push_back({"bk1.png", 224, 39, FileKind::kPng, display_box});
    pictures.push_back({"bk2.png", 224, 114, FileKind::kPng, display_box});
    pictures.push_back({"bk4.png", 652, 24, FileKind::kPng, display_box});
    add_panel(pictures, "right_bk.png", 522);
    add_panel(pictures, "right_his_bk.png", 680);
    add_panel(pictures, "right_setting_bk.png", 680);
    add_panel(pictures, "right_vol_bk.png", 451);
    add_panel(pictures, "right_fav.png", 500);
    pictures.push_back({"fill.png", 24, 22, FileKind::kPng, field});
    pictures.push_back({"frame_btn_min.png", 22, 12, FileKind::kPng,
                        [](cairo_t* cr, int, int) { caption_cells(cr, 11, {Glyph::kMinimise}); }});
    // This is the only caption strip stored as a masked BMP. The argument after the drawing
    // function gives it palette::kFrameTop as its backdrop.
    pictures.push_back({"frame_btn_max.bmp", 56, 14, FileKind::kMaskedBmp, [](cairo_t* cr, int, int) {
                            caption_cells(cr, 14, {Glyph::kMaximise, Glyph::kRestore});
                        }, palette::kFrameTop});
    pictures.push_back({"frame_btn_close_normal.png", 18, 9, FileKind::kPng,
                        [](cairo_t* cr, int, int) { caption_cells(cr, 9, {Glyph::kClose}); }});
    pictures.push_back({"help.png", 40, 20, FileKind::kPng, help_button});
    pictures.push_back({"default.png", 24, 24, FileKind::kPng,
                        [](cairo_t* cr, int w, int) { paint_logo(cr, w); }});
}

}  // namespace painter
