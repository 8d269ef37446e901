// The pairs of arrow buttons beside a list's column titles: one of each pair shows at a time,
// and a click on it sorts the list by that column and swaps it for its partner.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

struct SortButtonPair {
    const char* column;  // the buttons are named column + "_down" and column + "_upper"
    int down_kind;       // sort kind of a click on the "_down" button
    int upper_kind;      // sort kind of a click on the "_upper" button
};

struct SortClick {
    int kind;
    std::string clicked;  // hidden by the click
    std::string partner;  // shown by the click
};

// What a click on the named button does; nothing when it belongs to no pair.
std::optional<SortClick> FindSortClick(std::span<const SortButtonPair> pairs, std::string_view button);
// Hides the clicked button and shows its partner.
void SwapSortButtons(const SortClick& click);

}  // namespace app
