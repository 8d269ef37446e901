/*
 * Cairo drawing helpers shared by the picture painters: setting a colour, fill then outline,
 * rounded-rectangle paths, vertical gradients and centred text. rounded_rect only builds a path,
 * while the fill and stroke helpers consume the current path, so callers build a path first and
 * then fill or stroke it. Text goes through Pango. make_layout fixes antialiasing and hinting,
 * picks a family by script and sets an absolute pixel size; draw_text_centred shrinks that size
 * until the text fits.
 */
#include "resources/painter/canvas.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace painter {
namespace {

// The Latin face keeps words narrow enough for the side buttons; the Chinese face is the CJK
// font the build installs.
const char* family_of(Script script) {
    return script == Script::kChinese ? "WenQuanYi Zen Hei" : "DejaVu Sans Condensed";
}

PangoLayout* make_layout(cairo_t* cr, const std::string& text, const TextStyle& style,
                         double pixels) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    // The Pango context keeps its own copy of the options, which is why they are destroyed right
    // after.
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family_of(style.script));
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, so `pixels` is a pixel height, not a point size.
    pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

}  // namespace

void set_colour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void fill_and_outline(cairo_t* cr, Colour fill, Colour edge, double line_width) {
    set_colour(cr, fill);
    // fill_preserve keeps the path, so the same outline can then be stroked.
    cairo_fill_preserve(cr);
    set_colour(cr, edge);
    cairo_set_line_width(cr, line_width);
    cairo_stroke(cr);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // The radius is clamped to half the shorter side so the corner arcs never overlap. For
    // example, w 20, h 10 and radius 7 give r 5.
    const double r = std::min(radius, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fill_vertical_gradient(cairo_t* cr, double y0, double y1, Colour top, Colour bottom) {
    // The gradient runs from y0 to y1 whatever the path's extent, and the fill consumes the
    // current path.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(gradient, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}

void draw_text_centred(cairo_t* cr, const std::string& text, double cx, double cy,
                       double max_width, TextStyle style) {
    double pixels = style.pixels;
    PangoLayout* layout = make_layout(cr, text, style, pixels);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    // Shrinks in 0.5 px steps while the text is too wide, but stops at 7 px or below even if it
    // still overflows. For example, a 12 px word 64 px wide with a 59 px limit is retried at 11.5,
    // then at 11, and so on.
    while (width > max_width && pixels > 7) {
        g_object_unref(layout);
        pixels -= 0.5;
        layout = make_layout(cr, text, style, pixels);
        pango_layout_get_pixel_size(layout, &width, &height);
    }
    set_colour(cr, style.colour);
    // The top-left corner is rounded to whole pixels so the text is not placed between pixels.
    cairo_move_to(cr, std::round(cx - width / 2.0), std::round(cy - height / 2.0));
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace painter
