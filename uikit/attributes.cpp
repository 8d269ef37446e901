/*
 * Parses attribute text and the value formats attributes use: booleans, bounded integers, comma
 * lists for rectangles and sizes, and hex colors. Every integer parser goes through ParseInt, so
 * the kMaxAttributeNumber bound holds for rectangles and sizes too. Each parser trims surrounding
 * whitespace first and returns nullopt or false rather than a partly parsed value.
 */
#include "uikit/attributes.h"

#include <charconv>

namespace uikit {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Reads up to `count` comma-separated integers; false on anything else.
bool ParseInts(std::string_view value, int* out, int count) {
    // Zeroing first is what makes missing trailing numbers 0: "5,6" read as a rectangle fills
    // out[0] and out[1] and leaves {5,6,0,0}.
    for (int i = 0; i < count; ++i) out[i] = 0;
    value = Trim(value);
    if (value.empty()) return false;
    int index = 0;
    while (!value.empty()) {
        // More numbers than asked for, such as a fifth one for a rectangle, fail the whole value
        // rather than being ignored.
        if (index >= count) return false;
        std::size_t comma = value.find(',');
        std::string_view part = Trim(value.substr(0, comma));
        auto parsed = ParseInt(part);
        // An empty part, as in "1,,2", fails ParseInt and so fails the list.
        if (!parsed) return false;
        out[index++] = *parsed;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace

AttributeList ParseAttributeList(std::string_view text) {
    AttributeList list;
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
        if (pos >= text.size()) break;
        std::size_t eq = text.find('=', pos);
        if (eq == std::string_view::npos) break;
        std::string_view name = Trim(text.substr(pos, eq - pos));
        if (name.empty()) break;
        std::size_t quote = eq + 1;
        while (quote < text.size() && IsSpace(text[quote])) ++quote;
        // Values must be quoted with ' or "; an unquoted value ends the list.
        if (quote >= text.size() || (text[quote] != '"' && text[quote] != '\'')) break;
        // The value runs to the next quote of the same kind, so the other kind may appear inside,
        // as in title='say "hi"'.
        std::size_t end = text.find(text[quote], quote + 1);
        if (end == std::string_view::npos) break;
        list.emplace_back(std::string(name), std::string(text.substr(quote + 1, end - quote - 1)));
        // Duplicate names are all kept, in their order.
        pos = end + 1;
    }
    return list;
}

bool ParseBool(std::string_view value) {
    value = Trim(value);
    // Only the four letters of "true" in any case count; "1" or "yes" is false.
    if (value.size() != 4) return false;
    static constexpr char kTrue[] = "true";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = value[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kTrue[i]) return false;
    }
    return true;
}

std::optional<int> ParseInt(std::string_view value) {
    value = Trim(value);
    // A leading '+' is stripped because from_chars rejects it, so "+12" gives 12.
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    int result = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), result);
    // Trailing characters such as "12px" make the whole value invalid, as does a number too large
    // for int.
    if (ec != std::errc() || ptr != value.data() + value.size()) return std::nullopt;
    // "100000" passes; "100001" or "-100001" gives nullopt.
    if (result > kMaxAttributeNumber || result < -kMaxAttributeNumber) return std::nullopt;
    return result;
}

std::optional<UiRect> ParseRect(std::string_view value) {
    int v[4];
    if (!ParseInts(value, v, 4)) return std::nullopt;
    return UiRect{v[0], v[1], v[2], v[3]};
}

std::optional<UiSize> ParseSize(std::string_view value) {
    int v[2];
    if (!ParseInts(value, v, 2)) return std::nullopt;
    return UiSize{v[0], v[1]};
}

std::optional<UiColor> ParseColor(std::string_view value) {
    value = Trim(value);
    if (!value.empty() && value.front() == '#') {
        value.remove_prefix(1);
    } else if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        value.remove_prefix(2);
    } else {
        return std::nullopt;
    }
    // Six digits are RRGGBB and eight AARRGGBB; a short form such as "#FFF" is rejected.
    if (value.size() != 6 && value.size() != 8) return std::nullopt;
    UiColor color = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), color, 16);
    if (ec != std::errc() || ptr != value.data() + value.size()) return std::nullopt;
    // Six digits get an opaque alpha byte: "#336699" becomes 0xFF336699.
    if (value.size() == 6) color |= 0xFF000000u;
    return color;
}

}  // namespace uikit
