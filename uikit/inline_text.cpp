/*
 * Turns the kit's brace markup into a flat list of styled runs plus a table of link targets, and
 * flattens those runs back into plain text. MarkupReader walks the text once. Each "{...}" that
 * Tag accepts either pushes or pops a StyleFrame on a stack, or emits a run that is not text.
 * Every other character goes through AppendChar, which stamps it with the style that the whole
 * stack gives at that moment. Because a close tag removes the newest frame of its letter wherever
 * that frame sits, tags need not nest properly.
 */
#include "uikit/inline_text.h"

#include "uikit/attributes.h"

namespace uikit {
namespace {

// number holds the font index for 'f' and the links index for 'a'; color is only read for 'c'.
struct StyleFrame {
    char tag;  // 'f', 'b', 'i', 'u', 'a', 'c'
    int number = -1;
    UiColor color = 0;
};

class MarkupReader {
public:
    InlineText Read(std::string_view text) {
        std::size_t pos = 0;
        while (pos < text.size()) {
            if (text[pos] == '{') {
                // The first '}' after the brace ends the candidate. In "{b{u}", the candidate
                // "b{u" fails, so '{' and 'b' become text, and "{u}" is then read as a tag.
                std::size_t close = text.find('}', pos + 1);
                if (close != std::string_view::npos &&
                    Tag(text.substr(pos + 1, close - pos - 1))) {
                    pos = close + 1;
                    continue;
                }
            }
            AppendChar(text[pos++]);
        }
        return std::move(result_);
    }

private:
    // Applies one tag; false when it is no tag (the brace is then plain text).
    bool Tag(std::string_view tag) {
        if (tag.empty()) return false;
        if (tag[0] == '/') return CloseTag(tag.substr(1));
        char name = tag[0];
        std::string_view arg;
        if (tag.size() > 1) {
            // A letter followed by anything but a space is not a tag, so "{bx}" stays text.
            if (tag[1] != ' ') return false;
            arg = tag.substr(2);
            while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
        }
        switch (name) {
            case 'b':
            case 'u':
                if (!arg.empty()) return false;
                frames_.push_back({name});
                return true;
            case 'i':
                // A bare {i} opens italics. {i name} instead emits one picture run in the current
                // style and pushes no frame, so it needs no close tag.
                if (arg.empty()) {
                    frames_.push_back({'i'});
                } else {
                    TextRun run = Styled(TextRun::Kind::kImage);
                    run.text.assign(arg);
                    result_.runs.push_back(std::move(run));
                }
                return true;
            case 'f': {
                auto index = ParseInt(arg);
                if (!index) return false;
                frames_.push_back({'f', *index});
                return true;
            }
            case 'c': {
                auto color = ParseColor(arg);
                if (!color) return false;
                frames_.push_back({'c', -1, *color});
                return true;
            }
            case 'a':
                // Every {a} adds an entry to links, an empty one when no target is given. The
                // frame keeps that entry's index so the runs inside can point to it.
                result_.links.emplace_back(arg);
                frames_.push_back({'a', static_cast<int>(result_.links.size()) - 1});
                return true;
            case 'x': {
                auto gap = ParseInt(arg);
                if (!gap) return false;
                TextRun run = Styled(TextRun::Kind::kGap);
                // A negative gap is clamped, so "{x -5}" gives a gap of 0.
                run.gap = *gap < 0 ? 0 : *gap;
                result_.runs.push_back(std::move(run));
                return true;
            }
            case 'n':
                if (!arg.empty()) return false;
                result_.runs.push_back(Styled(TextRun::Kind::kLineBreak));
                return true;
            case 'p':
                if (!arg.empty()) return false;
                // A {p} before any run emits nothing, so the text never opens with a break. Every
                // {/p}, by contrast, always emits one.
                if (!result_.runs.empty()) {
                    result_.runs.push_back(Styled(TextRun::Kind::kParagraphBreak));
                }
                return true;
            default:
                return false;
        }
    }

    bool CloseTag(std::string_view name) {
        if (name.size() != 1) return false;
        char tag = name[0];
        if (tag == 'p') {
            result_.runs.push_back(Styled(TextRun::Kind::kParagraphBreak));
            return true;
        }
        // A known close letter is taken as a tag even when no frame matches, so a stray "{/b}"
        // disappears instead of showing as text.
        if (std::string_view("fbiuac").find(tag) == std::string_view::npos) return false;
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if (it->tag == tag) {
                // std::next(it).base() is the forward iterator to the same frame. Only that frame
                // goes: in "{b}{i}x{/b}y", the y is still italic but no longer bold.
                frames_.erase(std::next(it).base());
                break;
            }
        }
        return true;
    }

    // Frames apply from oldest to newest, so for f, c and a the innermost wins: in "{c #F00}{c
    // #00F}x", the x takes the second colour.
    TextRun Styled(TextRun::Kind kind) const {
        TextRun run;
        run.kind = kind;
        for (const StyleFrame& frame : frames_) {
            switch (frame.tag) {
                case 'f': run.font = frame.number; break;
                case 'b': run.bold = true; break;
                case 'i': run.italic = true; break;
                case 'u': run.underline = true; break;
                case 'c': run.color = frame.color; break;
                case 'a': run.link = frame.number; break;
            }
        }
        return run;
    }

    void AppendChar(char c) {
        // Each character is styled afresh. It joins the previous run only if that run is text with
        // an identical style. Any picture, gap or break in between therefore starts a new run.
        TextRun styled = Styled(TextRun::Kind::kText);
        if (!result_.runs.empty()) {
            TextRun& last = result_.runs.back();
            if (last.kind == TextRun::Kind::kText && last.font == styled.font &&
                last.bold == styled.bold && last.italic == styled.italic &&
                last.underline == styled.underline && last.color == styled.color &&
                last.link == styled.link) {
                last.text += c;
                return;
            }
        }
        styled.text += c;
        result_.runs.push_back(std::move(styled));
    }

    InlineText result_;
    std::vector<StyleFrame> frames_;
};

}  // namespace

InlineText ParseInlineMarkup(std::string_view text) { return MarkupReader().Read(text); }

// Picture and gap runs add nothing, while each line break or paragraph break adds exactly one
// '\n'.
std::string InlineTextPlain(const InlineText& text) {
    std::string plain;
    for (const TextRun& run : text.runs) {
        if (run.kind == TextRun::Kind::kText) plain += run.text;
        if (run.kind == TextRun::Kind::kLineBreak || run.kind == TextRun::Kind::kParagraphBreak) {
            plain += '\n';
        }
    }
    return plain;
}

}  // namespace uikit
