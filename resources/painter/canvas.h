#pragma once

#include <cairo.h>

#include <string>

#include "resources/painter/palette.h"

namespace painter {

enum class Script { kLatin, kChinese };

struct TextStyle {
    Script script = Script::kLatin;
    double pixels = 12;
    bool bold = true;
    Colour colour = palette::kWhite;
};

// Drawing helpers shared by the pictures; every call works on the cairo context it is given.
void set_colour(cairo_t* cr, Colour c);
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double radius);
// Fills the current path, then strokes its outline.
void fill_and_outline(cairo_t* cr, Colour fill, Colour edge, double line_width);
void fill_vertical_gradient(cairo_t* cr, double y0, double y1, Colour top, Colour bottom);

// Draws a text centred on (cx, cy), shrinking the font until it fits max_width.
void draw_text_centred(cairo_t* cr, const std::string& text, double cx, double cy,
                       double max_width, TextStyle style);

}  // namespace painter
