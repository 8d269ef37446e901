// How a notification finds its handler: a table per notification type, rows tested in order,
// each naming its sender by the whole name or, for a few rows, by a part of it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "uikit/notify.h"

namespace app {

class CMainDlgWnd;

struct NotifyRow {
    enum class Match {
        kWholeName,    // the sender's name equals `name`
        kNamePart,     // the sender's name contains `name` anywhere
    };
    Match match;
    const char* name;
    void (*handler)(CMainDlgWnd& window, uikit::TNotifyUI& msg);
    // After this row runs, the rows below it are still tested.
    bool keep_testing = false;
};

// The rows that run for a sender name, in order: the first match, plus any matches below a
// row that keeps testing.
std::vector<const NotifyRow*> MatchingRows(std::span<const NotifyRow> table, std::string_view sender);

}  // namespace app
