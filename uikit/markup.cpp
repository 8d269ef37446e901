#include "uikit/markup.h"

#include <cstdint>

#include "uikit/utf8.h"

namespace uikit {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameChar(char c) {
    return !IsSpace(c) && c != '=' && c != '>' && c != '/' && c != '<' && c != '"' && c != '\'' &&
           c != '\0';
}

// Decodes one reference starting after '&' and ending before ';'; false when it is not one.
bool DecodeReference(std::string_view ref, std::string& out) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [name, ch] : kNamed) {
        if (ref == name) {
            out += ch;
            return true;
        }
    }
    if (ref.size() < 2 || ref[0] != '#') return false;
    bool hex = ref[1] == 'x' || ref[1] == 'X';
    std::string_view digits = ref.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t cp = 0;
    for (char c : digits) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return false;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
    }
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    AppendUtf8(out, cp);
    return true;
}

class Parser {
public:
    explicit Parser(std::string_view doc) : doc_(doc) {}

    std::optional<MarkupElement> Document() {
        if (doc_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        std::optional<MarkupElement> root;
        while (true) {
            SkipSpace();
            if (pos_ >= doc_.size()) break;
            if (doc_[pos_] != '<') return std::nullopt;  // text outside the root
            if (SkipMiscMarkup()) {
                if (failed_) return std::nullopt;
                continue;
            }
            if (root) return std::nullopt;  // a second root
            root.emplace();
            if (!Element(*root, 0)) return std::nullopt;
        }
        return root;
    }

private:
    void SkipSpace() {
        while (pos_ < doc_.size() && IsSpace(doc_[pos_])) ++pos_;
    }

    // Skips a comment ("<!" to the first "->") or a processing instruction ("<?" to "?>").
    // Returns false when the markup at pos_ is neither; sets failed_ when one is unterminated.
    bool SkipMiscMarkup() {
        static constexpr std::pair<std::string_view, std::string_view> kOpenClose[] = {
            {"<!", "->"}, {"<?", "?>"}};
        std::string_view rest = doc_.substr(pos_);
        for (const auto& [open, close] : kOpenClose) {
            if (rest.substr(0, open.size()) != open) continue;
            std::size_t end = doc_.find(close, pos_ + open.size());
            if (end == std::string_view::npos) {
                failed_ = true;
                pos_ = doc_.size();
            } else {
                pos_ = end + close.size();
            }
            return true;
        }
        return false;
    }

    bool Name(std::string& name) {
        std::size_t start = pos_;
        while (pos_ < doc_.size() && IsNameChar(doc_[pos_])) ++pos_;
        name.assign(doc_.substr(start, pos_ - start));
        return !name.empty();
    }

    bool Attribute(MarkupElement& element) {
        std::string name;
        if (!Name(name)) return false;
        SkipSpace();
        if (pos_ >= doc_.size() || doc_[pos_] != '=') return false;
        ++pos_;
        SkipSpace();
        if (pos_ >= doc_.size() || (doc_[pos_] != '"' && doc_[pos_] != '\'')) return false;
        char quote = doc_[pos_++];
        std::size_t end = doc_.find(quote, pos_);
        if (end == std::string_view::npos) return false;
        element.attributes.emplace_back(std::move(name),
                                        DecodeEntities(doc_.substr(pos_, end - pos_)));
        pos_ = end + 1;
        return true;
    }

    // Parses the element whose '<' is at pos_.
    bool Element(MarkupElement& element, int depth) {
        if (depth > kMaxMarkupDepth) return false;
        ++pos_;
        if (!Name(element.name)) return false;
        while (true) {
            std::size_t before = pos_;
            SkipSpace();
            if (pos_ >= doc_.size()) return false;
            char c = doc_[pos_];
            if (c == '/') {
                if (pos_ + 1 >= doc_.size() || doc_[pos_ + 1] != '>') return false;
                pos_ += 2;
                return true;
            }
            if (c == '>') {
                ++pos_;
                break;
            }
            if (pos_ == before) return false;  // attributes must be separated by space
            if (!Attribute(element)) return false;
        }
        return Content(element, depth);
    }

    bool Content(MarkupElement& element, int depth) {
        while (pos_ < doc_.size()) {
            std::size_t lt = doc_.find('<', pos_);
            if (lt == std::string_view::npos) return false;
            element.text += DecodeEntities(doc_.substr(pos_, lt - pos_));
            pos_ = lt;
            if (doc_.substr(pos_, 2) == "</") {
                pos_ += 2;
                std::string name;
                if (!Name(name) || name != element.name) return false;
                SkipSpace();
                if (pos_ >= doc_.size() || doc_[pos_] != '>') return false;
                ++pos_;
                return true;
            }
            if (SkipMiscMarkup()) {
                if (failed_) return false;
                continue;
            }
            element.children.emplace_back();
            if (!Element(element.children.back(), depth + 1)) return false;
        }
        return false;
    }

    std::string_view doc_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace

std::optional<std::string> MarkupElement::Attribute(std::string_view attribute) const {
    std::optional<std::string> value;
    for (const auto& [key, v] : attributes) {
        if (key == attribute) value = v;
    }
    return value;
}

std::string DecodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            std::size_t semi = text.find(';', i + 1);
            if (semi != std::string_view::npos && semi - i <= 12 &&
                DecodeReference(text.substr(i + 1, semi - i - 1), out)) {
                i = semi + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::optional<MarkupElement> ParseMarkup(std::string_view document) {
    Parser parser(document);
    return parser.Document();
}

}  // namespace uikit
