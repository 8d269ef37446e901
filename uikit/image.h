// Decoded pictures and the image attribute text that tells how to draw one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/types.h"

typedef struct _cairo_surface cairo_surface_t;

namespace uikit {

struct ImageData {
    int width = 0;
    int height = 0;
    // Premultiplied 0xAARRGGBB, row by row, as decoded; let go once `surface` holds them.
    std::vector<std::uint32_t> pixels;
    // The picture in a surface like the first one it was drawn on, made at that draw.
    std::shared_ptr<cairo_surface_t> surface;
};

// A decoded picture as straight (not premultiplied) RGBA bytes, row after row.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};
// Decodes PNG or BMP bytes; nothing for anything that is not a picture.
std::optional<RgbaPicture> DecodeRgba(std::string_view bytes);

// Decodes PNG or BMP bytes. With a mask colour, every pixel whose red, green and blue equal the
// mask's becomes fully transparent. Returns null for anything that is not a picture.
std::shared_ptr<ImageData> DecodeImage(std::string_view bytes, std::optional<UiColor> mask);

// How one image attribute draws: either a plain file name ("edit.png") or options in single
// quotes ("file='dial.bmp' mask='#FFFF00FF' corner='3,3,3,3' source='0,0,16,16' dest='2,2,18,18'").
struct ImageSpec {
    std::string file;
    std::optional<UiColor> mask;
    UiRect source;  // empty: the whole picture
    UiRect dest;    // empty: the whole control; else relative to the control's top-left
    UiRect corner;  // stretch margins: these edges keep their size, the middle stretches
    std::uint8_t fade = 255;
    bool hole = false;  // with a corner, leave the middle undrawn
};

// Returns nullopt for an empty text or one that names no file.
std::optional<ImageSpec> ParseImageSpec(std::string_view text);

}  // namespace uikit
