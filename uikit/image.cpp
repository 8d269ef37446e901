#include "uikit/image.h"

#include <stb_image.h>

#include "uikit/attributes.h"

namespace uikit {
namespace {

// Pictures beyond this edge length are refused before decoding.
constexpr int kMaxImageEdge = 8192;

std::uint32_t Premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    auto mul = [a](std::uint8_t c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
    return (static_cast<std::uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

bool MatchesMask(const stbi_uc* p, UiColor mask) {
    return p[0] == ((mask >> 16) & 0xFF) && p[1] == ((mask >> 8) & 0xFF) && p[2] == (mask & 0xFF);
}

// The skin holds PNG and BMP pictures only; the library's readers of other formats (its PNM
// reader runs past the end of short data) never see the bytes.
bool IsPngOrBmp(std::string_view bytes) {
    return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("BM");
}

// Splits "key='value' key2='value2'" into pairs; nullopt when the text has no such form.
std::optional<AttributeList> ImageOptions(std::string_view text) {
    if (text.find('=') == std::string_view::npos) return std::nullopt;
    AttributeList options = ParseAttributeList(text);
    if (options.empty()) return std::nullopt;
    return options;
}

// The decoder's own RGBA buffer (free with stbi_image_free); null for anything that is not a
// picture of a size the kit takes.
stbi_uc* LoadRgba(std::string_view bytes, int* width, int* height) {
    if (!IsPngOrBmp(bytes) || bytes.size() > 0x7FFFFFFF) return nullptr;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    int channels = 0;
    if (!stbi_info_from_memory(data, len, width, height, &channels)) return nullptr;
    if (*width <= 0 || *height <= 0 || *width > kMaxImageEdge || *height > kMaxImageEdge) return nullptr;
    return stbi_load_from_memory(data, len, width, height, &channels, 4);
}

}  // namespace

std::optional<RgbaPicture> DecodeRgba(std::string_view bytes) {
    int width = 0, height = 0;
    stbi_uc* rgba = LoadRgba(bytes, &width, &height);
    if (!rgba) return std::nullopt;
    RgbaPicture picture{width, height, std::vector<std::uint8_t>(rgba, rgba + std::size_t{4} * width * height)};
    stbi_image_free(rgba);
    return picture;
}

std::shared_ptr<ImageData> DecodeImage(std::string_view bytes, std::optional<UiColor> mask) {
    int width = 0, height = 0;
    stbi_uc* rgba = LoadRgba(bytes, &width, &height);
    if (!rgba) return nullptr;
    auto image = std::make_shared<ImageData>();
    image->width = width;
    image->height = height;
    image->pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < image->pixels.size(); ++i) {
        const stbi_uc* p = rgba + i * 4;
        bool transparent = mask && MatchesMask(p, *mask);
        image->pixels[i] = transparent ? 0 : Premultiply(p[0], p[1], p[2], p[3]);
    }
    stbi_image_free(rgba);
    return image;
}

std::optional<ImageSpec> ParseImageSpec(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    ImageSpec spec;
    auto options = ImageOptions(text);
    if (!options) {
        spec.file.assign(text);
        return spec;
    }
    for (const auto& [key, value] : *options) {
        if (key == "file" || key == "res") {
            spec.file = value;
        } else if (key == "mask") {
            spec.mask = ParseColor(value);
        } else if (key == "source") {
            spec.source = ParseRect(value).value_or(UiRect{});
        } else if (key == "dest") {
            spec.dest = ParseRect(value).value_or(UiRect{});
        } else if (key == "corner") {
            spec.corner = ParseRect(value).value_or(UiRect{});
        } else if (key == "fade") {
            int fade = ParseInt(value).value_or(255);
            spec.fade = static_cast<std::uint8_t>(fade < 0 ? 0 : fade > 255 ? 255 : fade);
        } else if (key == "hole") {
            spec.hole = ParseBool(value);
        }
    }
    if (spec.file.empty()) return std::nullopt;
    return spec;
}

}  // namespace uikit
