// Build step: paints every picture of the skin and the program icon into a folder.
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "resources/painter/image_files.h"
#include "resources/painter/pictures.h"

namespace {

using painter::FileKind;
using painter::Picture;

bool write_picture(const Picture& picture, const std::filesystem::path& folder) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    picture.paint(cr, picture.width, picture.height);
    cairo_destroy(cr);
    const std::string path = (folder / picture.name).string();
    bool ok = false;
    switch (picture.kind) {
        case FileKind::kPng: ok = painter::write_png(surface, path); break;
        case FileKind::kMaskedBmp: ok = painter::write_bmp(surface, path, picture.backdrop, true); break;
        case FileKind::kBmpOnDisplay:
            ok = painter::write_bmp(surface, path, picture.backdrop, false);
            break;
    }
    cairo_surface_destroy(surface);
    return ok;
}

bool write_logo(const std::filesystem::path& folder) {
    std::vector<cairo_surface_t*> sizes;
    for (int side : {16, 32, 48}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t* cr = cairo_create(surface);
        painter::paint_logo(cr, side);
        cairo_destroy(cr);
        sizes.push_back(surface);
    }
    const bool ok = painter::write_ico(sizes, (folder / "logo.ico").string());
    for (cairo_surface_t* surface : sizes) cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const Picture& picture : painter::skin_pictures()) {
        if (!write_picture(picture, folder)) {
            std::fprintf(stderr, "cannot write %s\n", picture.name.c_str());
            return 1;
        }
    }
    return write_logo(folder) ? 0 : 1;
}
