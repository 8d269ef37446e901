#include "app/history/history_entry.h"

#include "app/calling/call_history_rows.h"
#include "app/store/database.h"
#include "app/list_row_controls.h"
#include "app/calling/talk_time.h"

namespace app {

HistoryEntry ReadHistoryEntry(const ResultRow& row) {
    HistoryEntry entry;
    entry.id = row.Number("id");
    entry.type = row.Number("type");
    entry.answered = row.Number("answered");
    entry.length = row.Text("length");
    entry.number = KeptText(row.Text("number"), kHistoryTextMaxBytes);
    entry.time = KeptText(row.Text("time"), kHistoryTimeMaxBytes);
    entry.name = KeptText(row.Text("name"), kHistoryTextMaxBytes);
    entry.display_name = KeptText(row.Text("display_name"), kHistoryTextMaxBytes);
    return entry;
}

std::string HistoryCallerText(const HistoryEntry& entry) {
    return entry.display_name.empty() ? entry.name : entry.display_name;
}

const char* HistoryTypeLabel(int type) {
    switch (type) {
        case HISTORY_OUTGOING:
            return "uistr_his_out";
        case HISTORY_INCOMING:
            return "uistr_his_in";
        default:
            return nullptr;
    }
}

const char* HistoryResultLabel(int answered) {
    switch (answered) {
        case HISTORY_CONNECTED:
            return "uistr_his_succ";
        case HISTORY_RANG:
        case HISTORY_EARLY_MEDIA:
            return "uistr_his_miss";
        default:
            return "uistr_his_fail";
    }
}

std::string HistoryDurationText(const HistoryEntry& entry) {
    if (entry.answered != HISTORY_CONNECTED) return {};
    return FormatDuration(ParseNumber(entry.length));
}

}  // namespace app
