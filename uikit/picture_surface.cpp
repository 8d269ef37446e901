#include "uikit/picture_surface.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <bit>

namespace uikit {
namespace {

// Cairo sends an image to the X server through a shared-memory pool that it keeps mapped for
// the rest of the process; a plain PutImage request leaves nothing behind on this side.
bool PutOnXServer(ImageData& image, cairo_surface_t* pixmap) {
    if (cairo_surface_get_type(pixmap) != CAIRO_SURFACE_TYPE_XLIB ||
        cairo_xlib_surface_get_depth(pixmap) != 32) {
        return false;
    }
    Display* display = cairo_xlib_surface_get_display(pixmap);
    Drawable drawable = cairo_xlib_surface_get_drawable(pixmap);
    XImage put{};
    put.width = image.width;
    put.height = image.height;
    put.format = ZPixmap;
    put.data = reinterpret_cast<char*>(image.pixels.data());
    put.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    put.bitmap_bit_order = put.byte_order;
    put.bitmap_unit = put.bitmap_pad = put.depth = put.bits_per_pixel = 32;
    put.bytes_per_line = image.width * 4;
    if (!XInitImage(&put)) return false;
    GC gc = XCreateGC(display, drawable, 0, nullptr);
    XPutImage(display, drawable, gc, &put, 0, 0, 0, 0, image.width, image.height);
    XFreeGC(display, gc);
    cairo_surface_mark_dirty(pixmap);
    return true;
}

void PaintWithCairo(ImageData& image, cairo_surface_t* surface) {
    cairo_surface_t* pixels = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, image.width,
        image.height, image.width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(pixels);
}

std::shared_ptr<cairo_surface_t> Upload(cairo_t* cr, ImageData& image) {
    std::shared_ptr<cairo_surface_t> surface(
        cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR_ALPHA, image.width,
                                     image.height),
        cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    if (!PutOnXServer(image, surface.get())) PaintWithCairo(image, surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

}  // namespace

cairo_surface_t* PictureSurface(cairo_t* cr, ImageData& image) {
    if (!image.surface) {
        image.surface = Upload(cr, image);
        if (!image.surface) return nullptr;
        std::vector<std::uint32_t>().swap(image.pixels);
    }
    return image.surface.get();
}

}  // namespace uikit
