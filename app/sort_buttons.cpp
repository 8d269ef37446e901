#include "app/sort_buttons.h"

#include "app/screen.h"

namespace app {

namespace {

constexpr std::string_view kDown = "_down";
constexpr std::string_view kUpper = "_upper";

}  // namespace

std::optional<SortClick> FindSortClick(std::span<const SortButtonPair> pairs, std::string_view button) {
    for (const SortButtonPair& pair : pairs) {
        const std::string down = std::string(pair.column) + std::string(kDown);
        const std::string upper = std::string(pair.column) + std::string(kUpper);
        if (button == down) return SortClick{pair.down_kind, down, upper};
        if (button == upper) return SortClick{pair.upper_kind, upper, down};
    }
    return std::nullopt;
}

void SwapSortButtons(const SortClick& click) {
    ShowControl(click.clicked, false);
    ShowControl(click.partner, true);
}

}  // namespace app
