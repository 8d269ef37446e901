// The kit's inline text markup, shown where a control's "showhtml" is on:
//   {f n}..{/f} font n   {b}..{/b} bold   {i}..{/i} italic   {u}..{/u} underline
//   {a}..{/a} or {a target}..{/a} a link   {c #colour}..{/c} a colour
//   {p}..{/p} a paragraph   {n} a line break   {i name} an inline picture   {x n} a gap of n pixels
// A brace that starts no known tag is ordinary text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/types.h"

namespace uikit {

struct TextRun {
    enum class Kind { kText, kImage, kGap, kLineBreak, kParagraphBreak };
    Kind kind = Kind::kText;
    std::string text;  // the words of a text run; the picture name of an image run
    int font = -1;     // font index, -1 for the control's own font
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<UiColor> color;
    int link = -1;  // index into InlineText::links, -1 outside any link
    int gap = 0;    // width of a gap run
};

struct InlineText {
    std::vector<TextRun> runs;
    std::vector<std::string> links;  // the target of each {a}, empty when none was given
};

InlineText ParseInlineMarkup(std::string_view text);

// The words alone, with line breaks as "\n": what a control without showhtml would show.
std::string InlineTextPlain(const InlineText& text);

}  // namespace uikit
