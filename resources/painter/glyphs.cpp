/*
 * Draws small vector icons. draw_glyph is the only entry point. It moves the origin to the centre
 * of the requested square and scales one unit to the square's side. It then sets the colour and
 * lets draw_unit_glyph pick a helper that draws in coordinates of roughly -0.5 to 0.5. Line widths
 * are also in these units, so they grow with the icon: a width of 0.1 at size 20 is 2 pixels.
 * Helpers may change the transform, line width, cap and join freely, because draw_glyph's save and
 * restore put the caller's state back afterwards.
 */
#include "resources/painter/glyphs.h"

#include <cmath>

#include "resources/painter/canvas.h"

namespace painter {
namespace {

// Every glyph is drawn in a unit square centred on the origin, scaled to the requested size.
void handset(cairo_t* cr) {
    // The rotation tilts the handset by 45 degrees. The arc from π/2 to 3π/2 is the left half of a
    // circle and forms the handle. Both end pieces are added to the path before one fill.
    cairo_save(cr);
    cairo_rotate(cr, -M_PI / 4);
    cairo_set_line_width(cr, 0.17);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, 0.1, 0, 0.3, M_PI / 2, 3 * M_PI / 2);
    cairo_stroke(cr);
    rounded_rect(cr, 0.0, -0.46, 0.3, 0.25, 0.08);
    rounded_rect(cr, 0.0, 0.21, 0.3, 0.25, 0.08);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The ring is stroked first. The hands are then one path that runs from twelve o'clock down to the
// centre and out toward the lower right.
void clock(cairo_t* cr) {
    cairo_set_line_width(cr, 0.1);
    cairo_arc(cr, 0, 0, 0.4, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 0, -0.24);
    cairo_line_to(cr, 0, 0);
    cairo_line_to(cr, 0.17, 0.1);
    cairo_stroke(cr);
}

// The scale multiplies every offset and radius around (cx, cy). For example, at 0.7 the head
// radius is 0.091. In cairo's y-down space, the arc from π to 2π passes through the top, so it
// draws an upper dome. close_path then gives the shoulders a flat base at cy + 0.26 × scale.
void head_and_shoulders(cairo_t* cr, double cx, double cy, double scale) {
    cairo_arc(cr, cx, cy - 0.16 * scale, 0.13 * scale, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy + 0.26 * scale, 0.24 * scale, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The three tabs span x from -0.42 to -0.28, so they overlap the cover's left edge at -0.3. The
// person is drawn slightly smaller inside the cover.
void book(cairo_t* cr) {
    cairo_set_line_width(cr, 0.09);
    rounded_rect(cr, -0.3, -0.42, 0.62, 0.84, 0.06);
    cairo_stroke(cr);
    cairo_rectangle(cr, -0.42, -0.25, 0.14, 0.08);
    cairo_rectangle(cr, -0.42, -0.04, 0.14, 0.08);
    cairo_rectangle(cr, -0.42, 0.17, 0.14, 0.08);
    cairo_fill(cr);
    head_and_shoulders(cr, 0.02, 0.0, 0.85);
}

// Each tooth covers radius 0.26 to 0.46, so it overlaps the 0.32 body and the teeth join it. The
// inner circle is traced in the opposite direction within the same path, so cairo's default
// non-zero fill rule leaves it as a hole.
void gear(cairo_t* cr) {
    for (int i = 0; i < 8; ++i) {
        cairo_save(cr);
        cairo_rotate(cr, i * M_PI / 4);
        cairo_rectangle(cr, -0.08, -0.46, 0.16, 0.2);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_arc(cr, 0, 0, 0.32, 0, 2 * M_PI);
    cairo_arc_negative(cr, 0, 0, 0.13, 2 * M_PI, 0);
    cairo_fill(cr);
}

// The two sound waves are stroked separately. In one path, cairo_arc would add a connecting line
// from the end of the first arc to the start of the second.
void speaker(cairo_t* cr) {
    cairo_move_to(cr, -0.42, -0.13);
    cairo_line_to(cr, -0.24, -0.13);
    cairo_line_to(cr, -0.02, -0.34);
    cairo_line_to(cr, -0.02, 0.34);
    cairo_line_to(cr, -0.24, 0.13);
    cairo_line_to(cr, -0.42, 0.13);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.08);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, -0.02, 0, 0.2, -M_PI / 4, M_PI / 4);
    cairo_stroke(cr);
    cairo_arc(cr, -0.02, 0, 0.36, -M_PI / 4, M_PI / 4);
    cairo_stroke(cr);
}

// The corner radius 0.13 is half the capsule width, so both ends are fully round. The arc from 0
// to π passes below the capsule and forms the cradle. move_to splits the stem and base into
// separate subpaths of one stroke.
void microphone(cairo_t* cr) {
    rounded_rect(cr, -0.13, -0.45, 0.26, 0.5, 0.13);
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.08);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, 0, -0.08, 0.25, 0, M_PI);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, 0.17);
    cairo_line_to(cr, 0, 0.36);
    cairo_move_to(cr, -0.16, 0.4);
    cairo_line_to(cr, 0.16, 0.4);
    cairo_stroke(cr);
}

// Each of the three rows, at y -0.3, 0 and 0.3, has a round bullet and a bar with round ends.
void lines(cairo_t* cr) {
    for (int i = 0; i < 3; ++i) {
        const double y = -0.3 + i * 0.3;
        cairo_arc(cr, -0.32, y, 0.08, 0, 2 * M_PI);
        cairo_fill(cr);
        rounded_rect(cr, -0.16, y - 0.07, 0.56, 0.14, 0.07);
        cairo_fill(cr);
    }
}

// The loop makes ten points that alternate between radius 0.45 and 0.19, starting straight up at
// -π/2 and stepping 36 degrees. The first line_to has no current point, so cairo treats it as a
// move_to. The whole star is shifted down by 0.04.
void star(cairo_t* cr) {
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 0.45 : 0.19;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        cairo_line_to(cr, radius * std::cos(angle), radius * std::sin(angle) + 0.04);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

// half is the half-length of each diagonal along both axes. For example, the Close glyph uses
// 0.38, so its arms reach the corners at ±0.38.
void cross(cairo_t* cr, double half, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, -half, -half);
    cairo_line_to(cr, half, half);
    cairo_move_to(cr, half, -half);
    cairo_line_to(cr, -half, half);
    cairo_stroke(cr);
}

void plus(cairo_t* cr, double cx, double cy, double half, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - half, cy);
    cairo_line_to(cr, cx + half, cy);
    cairo_move_to(cr, cx, cy - half);
    cairo_line_to(cr, cx, cy + half);
    cairo_stroke(cr);
}

// The shaft runs from x0 to x1. The two head strokes meet at the tip inside one path, so the round
// join smooths the point.
void arrow_right(cairo_t* cr, double x0, double x1, double y, double head) {
    cairo_set_line_width(cr, 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x1, y);
    cairo_move_to(cr, x1 - head, y - head);
    cairo_line_to(cr, x1, y);
    cairo_line_to(cr, x1 - head, y + head);
    cairo_stroke(cr);
}

// Only the microphone is scaled down, inside its own save and restore. The slash is therefore
// drawn at full unit scale.
void mute(cairo_t* cr) {
    cairo_save(cr);
    cairo_scale(cr, 0.85, 0.85);
    microphone(cr);
    cairo_restore(cr);
    cairo_set_line_width(cr, 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, -0.4, -0.4);
    cairo_line_to(cr, 0.4, 0.4);
    cairo_stroke(cr);
}

// The second arrow is mirrored in x, so it points left and sits below the first.
void transfer(cairo_t* cr) {
    arrow_right(cr, -0.4, 0.4, -0.16, 0.14);
    cairo_save(cr);
    cairo_scale(cr, -1, 1);
    arrow_right(cr, -0.4, 0.4, 0.18, 0.14);
    cairo_restore(cr);
}

// The centre figure is larger (0.95) and slightly higher than the two 0.7 side figures.
void conference(cairo_t* cr) {
    head_and_shoulders(cr, -0.26, 0.06, 0.7);
    head_and_shoulders(cr, 0.26, 0.06, 0.7);
    head_and_shoulders(cr, 0, -0.02, 0.95);
}

void search(cairo_t* cr) {
    cairo_set_line_width(cr, 0.1);
    cairo_arc(cr, -0.07, -0.07, 0.26, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 0.15);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 0.14, 0.14);
    cairo_line_to(cr, 0.36, 0.36);
    cairo_stroke(cr);
}

// The shape is drawn upright and then rotated 45 degrees. The body ends at y 0.18 and the tip
// starts at 0.24, which leaves a gap between them.
void pencil(cairo_t* cr) {
    cairo_save(cr);
    cairo_rotate(cr, M_PI / 4);
    cairo_rectangle(cr, -0.1, -0.42, 0.2, 0.6);
    cairo_fill(cr);
    cairo_move_to(cr, -0.1, 0.24);
    cairo_line_to(cr, 0.1, 0.24);
    cairo_line_to(cr, 0, 0.44);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The handset is shrunk to 0.75 and moved down and left. This frees the upper right for an arrow
// that points out from near the centre to (0.4, -0.4).
void call_out(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, -0.1, 0.1);
    cairo_scale(cr, 0.75, 0.75);
    handset(cr);
    cairo_restore(cr);
    cairo_set_line_width(cr, 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 0.05, -0.05);
    cairo_line_to(cr, 0.4, -0.4);
    cairo_move_to(cr, 0.16, -0.4);
    cairo_line_to(cr, 0.4, -0.4);
    cairo_line_to(cr, 0.4, -0.16);
    cairo_stroke(cr);
}

// cairo_arc runs clockwise on screen from -0.9π to 0.6π, which leaves a gap at the upper left. The
// triangle is placed near the arc's start at about (-0.30, -0.08) to act as the arrowhead.
void redial(cairo_t* cr) {
    cairo_set_line_width(cr, 0.1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, 0, 0.02, 0.32, -M_PI * 0.9, M_PI * 0.6);
    cairo_stroke(cr);
    cairo_move_to(cr, -0.42, -0.32);
    cairo_line_to(cr, -0.31, -0.07);
    cairo_line_to(cr, -0.08, -0.19);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The outline is a key shape pointing left. The cross is moved 0.1 to the right so it sits in the
// wide part.
void backspace(cairo_t* cr) {
    cairo_set_line_width(cr, 0.08);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, -0.45, 0);
    cairo_line_to(cr, -0.2, -0.3);
    cairo_line_to(cr, 0.45, -0.3);
    cairo_line_to(cr, 0.45, 0.3);
    cairo_line_to(cr, -0.2, 0.3);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, 0.1, 0);
    cross(cr, 0.12, 0.08);
    cairo_restore(cr);
}

// With direction 1, the base lies at y = 0.2 and the apex at -0.25, so the triangle points up on
// screen. With -1, both values flip and it points down.
void triangle(cairo_t* cr, double direction) {
    cairo_move_to(cr, -0.38, 0.2 * direction);
    cairo_line_to(cr, 0.38, 0.2 * direction);
    cairo_line_to(cr, 0, -0.25 * direction);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void check(cairo_t* cr) {
    cairo_set_line_width(cr, 0.14);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, -0.3, 0.02);
    cairo_line_to(cr, -0.08, 0.24);
    cairo_line_to(cr, 0.32, -0.22);
    cairo_stroke(cr);
}

// The arc leaves a 0.3π gap near the upper right. The filled triangle sits at the arc's start,
// about (0.27, -0.14), as the arrowhead.
void refresh(cairo_t* cr) {
    cairo_set_line_width(cr, 0.11);
    cairo_arc(cr, 0, 0, 0.3, -M_PI * 0.15, M_PI * 1.35);
    cairo_stroke(cr);
    cairo_move_to(cr, 0.42, -0.3);
    cairo_line_to(cr, 0.4, 0.02);
    cairo_line_to(cr, 0.12, -0.1);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void info(cairo_t* cr) {
    cairo_arc(cr, 0, -0.26, 0.08, 0, 2 * M_PI);
    cairo_fill(cr);
    rounded_rect(cr, -0.07, -0.1, 0.14, 0.46, 0.04);
    cairo_fill(cr);
}

// The hook arc runs clockwise from the left through the top to 0.4π. line_to then continues the
// same subpath down to the stem end at y 0.12. The dot below is a separate fill.
void question(cairo_t* cr) {
    cairo_set_line_width(cr, 0.12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, 0, -0.14, 0.18, -M_PI, M_PI * 0.4);
    cairo_line_to(cr, 0, 0.12);
    cairo_stroke(cr);
    cairo_arc(cr, 0, 0.32, 0.07, 0, 2 * M_PI);
    cairo_fill(cr);
}

// The front window is a full square. The window behind it shows only its top and right edges,
// offset up and to the right.
void restore(cairo_t* cr) {
    cairo_set_line_width(cr, 0.09);
    cairo_rectangle(cr, -0.36, -0.14, 0.5, 0.5);
    cairo_stroke(cr);
    cairo_move_to(cr, -0.16, -0.34);
    cairo_line_to(cr, 0.36, -0.34);
    cairo_line_to(cr, 0.36, 0.16);
    cairo_stroke(cr);
}

// There is no default case, so a new Glyph value needs its own case here or nothing is drawn for
// it. The short shapes are drawn inline, and `return cairo_fill(cr)` just ends the case with a
// void call.
void draw_unit_glyph(cairo_t* cr, Glyph glyph) {
    switch (glyph) {
        case Glyph::kHandset: return handset(cr);
        case Glyph::kClock: return clock(cr);
        case Glyph::kBook: return book(cr);
        case Glyph::kGear: return gear(cr);
        case Glyph::kSpeaker: return speaker(cr);
        case Glyph::kMicrophone: return microphone(cr);
        case Glyph::kLines: return lines(cr);
        case Glyph::kStar: return star(cr);
        case Glyph::kRecord:
            cairo_arc(cr, 0, 0, 0.34, 0, 2 * M_PI);
            return cairo_fill(cr);
        case Glyph::kStop:
            rounded_rect(cr, -0.28, -0.28, 0.56, 0.56, 0.08);
            return cairo_fill(cr);
        case Glyph::kMute: return mute(cr);
        case Glyph::kTransfer: return transfer(cr);
        case Glyph::kConference: return conference(cr);
        case Glyph::kSearch: return search(cr);
        case Glyph::kPlus: return plus(cr, 0, 0, 0.32, 0.14);
        case Glyph::kPencil: return pencil(cr);
        case Glyph::kCross: return cross(cr, 0.28, 0.13);
        case Glyph::kPersonPlus:
            head_and_shoulders(cr, -0.1, 0.04, 0.95);
            return plus(cr, 0.3, -0.24, 0.13, 0.09);
        case Glyph::kCallOut: return call_out(cr);
        case Glyph::kRedial: return redial(cr);
        case Glyph::kBackspace: return backspace(cr);
        case Glyph::kTriangleUp: return triangle(cr, 1);
        case Glyph::kTriangleDown: return triangle(cr, -1);
        case Glyph::kMinimise:
            cairo_rectangle(cr, -0.42, 0.12, 0.84, 0.16);
            return cairo_fill(cr);
        case Glyph::kMaximise:
            cairo_set_line_width(cr, 0.1);
            cairo_rectangle(cr, -0.36, -0.36, 0.72, 0.72);
            return cairo_stroke(cr);
        case Glyph::kRestore: return restore(cr);
        case Glyph::kClose: return cross(cr, 0.38, 0.16);
        case Glyph::kCheck: return check(cr);
        case Glyph::kInfo: return info(cr);
        case Glyph::kRefresh: return refresh(cr);
        case Glyph::kQuestion: return question(cr);
        case Glyph::kDot:
            cairo_arc(cr, 0, 0, 0.22, 0, 2 * M_PI);
            return cairo_fill(cr);
    }
}

}  // namespace

// The centre is translated first and then scaled, so unit coordinates map to pixels around that
// centre. For example, x = 2, y = 2 and size = 12 put the origin at (8, 8), and ±0.5 reaches the
// square's edges. The restore undoes the transform, colour and line settings for the caller.
void draw_glyph(cairo_t* cr, Glyph glyph, double x, double y, double size, Colour colour) {
    cairo_save(cr);
    cairo_translate(cr, x + size / 2, y + size / 2);
    cairo_scale(cr, size, size);
    set_colour(cr, colour);
    draw_unit_glyph(cr, glyph);
    cairo_restore(cr);
}

}  // namespace painter
