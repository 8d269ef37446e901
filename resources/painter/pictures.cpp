#include "resources/painter/pictures.h"

#include "resources/painter/canvas.h"
#include "resources/painter/glyphs.h"

namespace painter {

std::vector<Picture> skin_pictures() {
    std::vector<Picture> pictures;
    add_frame_pictures(pictures);
    add_button_pictures(pictures);
    add_control_pictures(pictures);
    return pictures;
}

void paint_logo(cairo_t* cr, int side) {
    const double inset = side / 16.0;
    rounded_rect(cr, inset, inset, side - 2 * inset, side - 2 * inset, side / 4.5);
    fill_vertical_gradient(cr, 0, side, palette::kAccentTop, palette::kAccentBottom);
    const double glyph = side * 0.62;
    draw_glyph(cr, Glyph::kHandset, (side - glyph) / 2, (side - glyph) / 2, glyph, palette::kWhite);
}

}  // namespace painter
