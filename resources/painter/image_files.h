#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "resources/painter/palette.h"

namespace painter {

// The transparent colour of the skin's BMP pictures (#FFFF00FF).
inline constexpr Colour kMaskColour = rgb(0xFF00FF);

bool write_png(cairo_surface_t* surface, const std::string& path);

// A 24-bit BMP: pixels that are mostly transparent become the mask colour, the others are
// blended onto `backdrop`. With `use_mask` false every pixel is blended onto `backdrop`.
bool write_bmp(cairo_surface_t* surface, const std::string& path, Colour backdrop, bool use_mask);

// An ICO file holding each surface as a PNG image (square, at most 256 pixels).
bool write_ico(const std::vector<cairo_surface_t*>& sizes, const std::string& path);

}  // namespace painter
