#include "app/shell/notify_rows.h"

namespace app {

namespace {

bool Matches(const NotifyRow& row, std::string_view sender) {
    if (row.match == NotifyRow::Match::kNamePart) return sender.find(row.name) != std::string_view::npos;
    return sender == row.name;
}

}  // namespace

std::vector<const NotifyRow*> MatchingRows(std::span<const NotifyRow> table, std::string_view sender) {
    std::vector<const NotifyRow*> rows;
    for (const NotifyRow& row : table) {
        if (!Matches(row, sender)) continue;
        rows.push_back(&row);
        if (!row.keep_testing) break;
    }
    return rows;
}

}  // namespace app
