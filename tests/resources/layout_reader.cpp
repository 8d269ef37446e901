#include "layout_reader.h"

#include "uikit/markup.h"

namespace layout {
namespace {

std::unique_ptr<Element> convert(const uikit::MarkupElement& markup, const Element* parent) {
    auto element = std::make_unique<Element>();
    element->tag = markup.name;
    element->attributes = markup.attributes;
    element->parent = parent;
    for (const auto& child : markup.children) element->children.push_back(convert(child, element.get()));
    return element;
}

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

std::unique_ptr<Element> parse(std::string_view text) {
    const auto markup = uikit::ParseMarkup(text);
    return markup ? convert(*markup, nullptr) : nullptr;
}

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
