/*
 * Turns cairo image surfaces into PNG, 24-bit BMP and ICO files. PNG output goes straight through
 * cairo. write_bmp builds the BMP header itself and converts each pixel from cairo's premultiplied
 * ARGB words to BGR. A pixel is either replaced by kMaskColour or composited over a backdrop
 * colour. write_ico first encodes each surface as a PNG in memory with append_to_bytes, then
 * writes the icon directory and the PNG data after it.
 */
#include "resources/painter/image_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace painter {
namespace {

using Bytes = std::vector<unsigned char>;

// Writes value least significant byte first. For example, 0x1234 with 2 bytes gives 0x34 and then
// 0x12.
void put_le(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The file is truncated before writing. The result is false if the file could not be opened or the
// write failed.
bool save(const Bytes& bytes, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The value is clamped to 0 to 1 before scaling, so out-of-range blends cannot wrap. For example,
// 0.5 gives lround(127.5), which is 128.
unsigned char to_byte(double v) {
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Cairo keeps premultiplied ARGB in native-endian 32-bit words.
struct Pixel {
    double r, g, b, a;
};

Pixel pixel_at(const unsigned char* data, int stride, int x, int y) {
    // Each row starts stride bytes after the previous one. Inside a row, pixel x is the x-th
    // 32-bit word, with alpha in the top byte.
    const uint32_t word = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
    return {((word >> 16) & 0xFF) / 255.0, ((word >> 8) & 0xFF) / 255.0, (word & 0xFF) / 255.0,
            (word >> 24) / 255.0};
}

// Channels are pushed in blue, green, red order, as the BMP format stores them. Because cairo's
// colours are already premultiplied, adding backdrop × (1 - a) composites the pixel over the
// backdrop. For example, a = 0.6 keeps 40% of the backdrop. With masking on, any pixel below half
// alpha becomes the mask colour instead.
void put_bgr(Bytes& out, Pixel p, Colour backdrop, bool use_mask) {
    if (use_mask && p.a < 0.5) {
        out.push_back(to_byte(kMaskColour.b));
        out.push_back(to_byte(kMaskColour.g));
        out.push_back(to_byte(kMaskColour.r));
        return;
    }
    const double rest = 1 - p.a;
    out.push_back(to_byte(p.b + backdrop.b * rest));
    out.push_back(to_byte(p.g + backdrop.g * rest));
    out.push_back(to_byte(p.r + backdrop.r * rest));
}

// This is the stream callback for cairo's PNG writer. closure must point to the Bytes being
// filled, and every chunk is appended and reported as a success.
cairo_status_t append_to_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool write_png(cairo_surface_t* surface, const std::string& path) {
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool write_bmp(cairo_surface_t* surface, const std::string& path, Colour backdrop, bool use_mask) {
    // Flushing makes any pending drawing visible in the surface data before it is read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // BMP rows are padded to a multiple of 4 bytes. For example, a width of 5 gives 15 bytes,
    // rounded up to 16 with one zero pad byte.
    const int row_bytes = (width * 3 + 3) & ~3;
    const uint32_t image_bytes = static_cast<uint32_t>(row_bytes * height);

    Bytes out;
    out.push_back('B');
    out.push_back('M');
    // The 54-byte offset is the 14-byte file header plus the 40-byte info header. The 176 × 16
    // scroll bar has 528-byte rows, so 8448 bytes of pixels and an 8502-byte file.
    put_le(out, 54 + image_bytes, 4);
    put_le(out, 0, 4);
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    put_le(out, static_cast<uint32_t>(width), 4);
    put_le(out, static_cast<uint32_t>(height), 4);  // positive: rows stored bottom-up
    put_le(out, 1, 2);
    put_le(out, 24, 2);
    put_le(out, 0, 4);  // no compression
    put_le(out, image_bytes, 4);
    // These are the BMP format's horizontal and vertical resolution fields. The two zeros after
    // them are the palette counts, which a 24-bit image does not use.
    put_le(out, 2835, 4);
    put_le(out, 2835, 4);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    // The loop starts at the bottom row to match the positive height in the header.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) put_bgr(out, pixel_at(data, stride, x, y), backdrop, use_mask);
        for (int pad = width * 3; pad < row_bytes; ++pad) out.push_back(0);
    }
    return save(out, path);
}

bool write_ico(const std::vector<cairo_surface_t*>& sizes, const std::string& path) {
    std::vector<Bytes> images;
    for (cairo_surface_t* surface : sizes) {
        Bytes png;
        // If any surface fails to encode, the function returns false before anything is written.
        if (cairo_surface_write_to_png_stream(surface, append_to_bytes, &png) != CAIRO_STATUS_SUCCESS) {
            return false;
        }
        images.push_back(std::move(png));
    }
    Bytes out;
    put_le(out, 0, 2);
    put_le(out, 1, 2);  // icon
    put_le(out, static_cast<uint32_t>(images.size()), 2);
    // The first image starts after the 6-byte header and one 16-byte entry per image. With two
    // images, this is byte 38.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = cairo_image_surface_get_width(sizes[i]);
        // The width and height bytes both come from the surface width. A value of 0 stands for 256
        // in the ICO format.
        out.push_back(static_cast<unsigned char>(side >= 256 ? 0 : side));
        out.push_back(static_cast<unsigned char>(side >= 256 ? 0 : side));
        out.push_back(0);
        out.push_back(0);
        put_le(out, 1, 2);
        put_le(out, 32, 2);
        put_le(out, static_cast<uint32_t>(images[i].size()), 4);
        put_le(out, offset, 4);
        // Each entry's offset follows the previous image, so the images must be appended below in
        // the same order.
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const Bytes& png : images) out.insert(out.end(), png.begin(), png.end());
    return save(out, path);
}

}  // namespace painter
