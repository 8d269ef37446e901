#include "layout_reader.h"

namespace layout {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::unique_ptr<Element> document() {
        std::unique_ptr<Element> root;
        std::vector<Element*> open;
        while (skip_to_markup()) {
            if (starts_with("<!")) {
                if (!skip_past("->")) return nullptr;
            } else if (starts_with("<?")) {
                if (!skip_past("?>")) return nullptr;
            } else if (starts_with("</")) {
                if (open.empty() || !close_tag(open.back()->tag)) return nullptr;
                open.pop_back();
            } else {
                auto element = open_tag();
                if (!element) return nullptr;
                Element* raw = element.get();
                if (open.empty()) {
                    if (root) return nullptr;
                    root = std::move(element);
                } else {
                    raw->parent = open.back();
                    open.back()->children.push_back(std::move(element));
                }
                if (!self_closed_) open.push_back(raw);
            }
        }
        return open.empty() ? std::move(root) : nullptr;
    }

private:
    bool skip_to_markup() {
        pos_ = text_.find('<', pos_);
        return pos_ != std::string_view::npos;
    }
    bool starts_with(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    bool skip_past(std::string_view s) {
        const size_t end = text_.find(s, pos_ + 2);
        if (end == std::string_view::npos) return false;
        pos_ = end + s.size();
        return true;
    }
    void skip_blanks() {
        while (pos_ < text_.size() && std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
        }
    }
    std::string word() {
        const size_t start = pos_;
        while (pos_ < text_.size() && std::string_view(" \t\r\n=/>").find(text_[pos_]) == std::string_view::npos) {
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }
    bool close_tag(const std::string& expected) {
        pos_ += 2;
        const std::string tag = word();
        skip_blanks();
        if (pos_ >= text_.size() || text_[pos_] != '>' || tag != expected) return false;
        ++pos_;
        return true;
    }
    std::unique_ptr<Element> open_tag() {
        auto element = std::make_unique<Element>();
        ++pos_;
        element->tag = word();
        if (element->tag.empty()) return nullptr;
        for (;;) {
            skip_blanks();
            if (pos_ >= text_.size()) return nullptr;
            if (starts_with("/>")) {
                pos_ += 2;
                self_closed_ = true;
                return element;
            }
            if (text_[pos_] == '>') {
                ++pos_;
                self_closed_ = false;
                return element;
            }
            std::string key = word();
            skip_blanks();
            if (key.empty() || pos_ + 1 >= text_.size() || text_[pos_] != '=') return nullptr;
            ++pos_;
            skip_blanks();
            const char quote = text_[pos_];
            if (quote != '"' && quote != '\'') return nullptr;
            const size_t end = text_.find(quote, pos_ + 1);
            if (end == std::string_view::npos) return nullptr;
            element->attributes.emplace_back(std::move(key), decode(text_.substr(pos_ + 1, end - pos_ - 1)));
            pos_ = end + 1;
        }
    }
    static std::string decode(std::string_view raw) {
        static const std::pair<std::string_view, std::string_view> kEntities[] = {
            {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"},
            {"&#10;", "\n"}};
        std::string out;
        for (size_t i = 0; i < raw.size();) {
            bool replaced = false;
            for (const auto& [entity, text] : kEntities) {
                if (raw.substr(i, entity.size()) == entity) {
                    out += text;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
            if (!replaced) out += raw[i++];
        }
        return out;
    }

    std::string_view text_;
    size_t pos_ = 0;
    bool self_closed_ = false;
};

void collect(const Element& element, std::vector<const Element*>& out) {
    out.push_back(&element);
    for (const auto& child : element.children) collect(*child, out);
}

}  // namespace

std::string Element::attribute(std::string_view key) const {
    std::string value;
    for (const auto& [k, v] : attributes) {
        if (k == key) value = v;
    }
    return value;
}

int Element::count(std::string_view key) const {
    int n = 0;
    for (const auto& [k, v] : attributes) n += k == key;
    return n;
}

std::unique_ptr<Element> parse(std::string_view text) { return Reader(text).document(); }

std::vector<const Element*> in_order(const Element& root) {
    std::vector<const Element*> out;
    collect(root, out);
    return out;
}

const Element* find(const Element& root, std::string_view name) {
    for (const Element* element : in_order(root)) {
        if (element->name() == name) return element;
    }
    return nullptr;
}

}  // namespace layout
