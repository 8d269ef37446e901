#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The skin's layouts as the kit's markup reader sees them, with each element knowing its parent
// so that tests can check where a control sits. Every attribute is kept in the order written,
// so a repeated attribute can be seen (the last one wins).
namespace layout {

struct Element {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<Element>> children;
    const Element* parent = nullptr;

    // The value that applies: the last occurrence, or empty when absent.
    std::string attribute(std::string_view name) const;
    int count(std::string_view name) const;
    bool visible() const { return attribute("visible") != "false"; }
    std::string name() const { return attribute("name"); }
};

// The root element, or null when the text is not well formed.
std::unique_ptr<Element> parse(std::string_view text);

// Every element in layout order (depth first, the root first).
std::vector<const Element*> in_order(const Element& root);

// The first element of that name in layout order, or null.
const Element* find(const Element& root, std::string_view name);

}  // namespace layout
