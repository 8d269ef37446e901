// Reader of the kit's layout markup.
//
// It differs from XML where the skins rely on it: a comment runs from "<!" to the first "->"
// (so "<!-->" is a whole, empty comment), and an element may repeat an attribute; every
// occurrence is kept in order so that the last one applied wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace uikit {

using AttributeList = std::vector<std::pair<std::string, std::string>>;

struct MarkupElement {
    std::string name;
    AttributeList attributes;  // in document order, repeats kept
    std::vector<MarkupElement> children;
    std::string text;  // character data directly inside the element, entities decoded

    // The value of the last occurrence of `attribute`, or nullopt.
    std::optional<std::string> Attribute(std::string_view attribute) const;
};

// Nesting deeper than this is refused; no layout comes near it.
inline constexpr int kMaxMarkupDepth = 200;

// Parses a whole document (UTF-8, optional byte-order mark, CRLF or LF). Returns the root
// element, or nullopt when the text is not well formed: an unclosed or mismatched tag, a broken
// attribute, no root, or more than one root.
std::optional<MarkupElement> ParseMarkup(std::string_view document);

// Decodes the five named entities and numeric character references; an unknown or broken
// reference is kept as written.
std::string DecodeEntities(std::string_view text);

}  // namespace uikit
