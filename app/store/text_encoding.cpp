#include "app/store/text_encoding.h"

#include <cstdint>

#include "uikit/utf8.h"

namespace app {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the character at text[pos]; sets *length to the bytes it takes (1 for an invalid
// byte, which decodes as U+FFFD).
char32_t DecodeAt(std::string_view text, size_t pos, size_t* length) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    *length = 1;
    if (lead < 0x80) return lead;
    size_t extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) { extra = 1; code = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; code = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; code = lead & 0x07; minimum = 0x10000; }
    else return kReplacement;
    if (pos + extra >= text.size()) return kReplacement;
    for (size_t i = 1; i <= extra; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) return kReplacement;
        code = (code << 6) | (byte & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    *length = extra + 1;
    return code;
}

size_t Utf16Units(char32_t code) { return code >= 0x10000 ? 2 : 1; }

// Valid UTF-8 of the text, stopping before the character that would pass max_units UTF-16 units.
std::string Sanitize(std::string_view text, size_t max_units) {
    std::string out;
    out.reserve(text.size());
    size_t units = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t length = 0;
        const char32_t code = DecodeAt(text, pos, &length);
        units += Utf16Units(code);
        if (units > max_units) break;
        uikit::AppendUtf8(out, code);
        pos += length;
    }
    return out;
}

}  // namespace

std::string AnsiToWide(std::string_view ansi, size_t capacity) {
    if (capacity == 0) return {};
    return Sanitize(ansi, capacity - 1);
}

std::string WideToUtf8(std::string_view wide) { return Sanitize(wide, SIZE_MAX); }

std::string WideToAnsi(std::string_view wide) { return Sanitize(wide, SIZE_MAX); }

std::string AnsiToUtf8(std::string_view ansi) { return Sanitize(ansi, SIZE_MAX); }

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (const char byte : text) count += IsContinuation(static_cast<unsigned char>(byte)) ? 0 : 1;
    return count;
}

std::string CutToBytes(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    // A character is at most 4 bytes; more continuation bytes than that are stray bytes.
    size_t end = max_bytes;
    while (end > 0 && max_bytes - end < 3 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
    if (IsContinuation(static_cast<unsigned char>(text[end]))) end = max_bytes;
    return std::string(text.substr(0, end));
}

}  // namespace app
