#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/painter/palette.h"

namespace painter {

enum class FileKind {
    kPng,
    kMaskedBmp,     // transparent areas in the mask colour
    kBmpOnDisplay,  // drawn by the program without a mask, so blended onto the call box colour
};

struct Picture {
    std::string name;
    int width;
    int height;
    FileKind kind;
    std::function<void(cairo_t*, int width, int height)> paint;
    // What a BMP's half-covered edge pixels are blended onto.
    Colour backdrop = palette::kPanel;
};

// A picture that carries words exists twice: "<base>.png" with Chinese words and
// "<base>_en.png" with English words.
struct Words {
    const char* english;
    const char* chinese;
};

void add_frame_pictures(std::vector<Picture>& pictures);
void add_button_pictures(std::vector<Picture>& pictures);
void add_control_pictures(std::vector<Picture>& pictures);

// Every picture of the skin, by file name.
std::vector<Picture> skin_pictures();

// The program's icon at one square size.
void paint_logo(cairo_t* cr, int side);

}  // namespace painter
