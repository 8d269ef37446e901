#include "app/history/history_panel.h"

#include <string>
#include <utility>
#include <vector>

#include "app/store/background_read.h"
#include "app/store/database.h"
#include "app/history/history_list_row.h"
#include "app/history/history_query.h"
#include "app/list_row_controls.h"
#include "app/skin_pattern.h"
#include "app/screen.h"
#include "app/sort_buttons.h"
#include "app/store/text_encoding.h"
#include "platform/shell.h"

namespace app {

namespace {

// The count label holds at most 31 characters.
constexpr size_t kCountTextCapacity = 32;

constexpr SortButtonPair kSortPairs[] = {
    {"his_number", 0, 1}, {"his_time", 2, 3},    {"his_dur", 4, 5},
    {"his_type", 6, 7},   {"his_result", 8, 9}, {"his_name", 10, 11},
};

BackgroundRead& HistoryRead() {
    static BackgroundRead read;
    return read;
}

void ShowHistoryRows(ListSlice<HistoryEntry> slice) {
    if (uikit::CListUI* list = FindListControl("his_list")) {
        if (slice.first) list->RemoveAll();
        for (HistoryEntry& entry : slice.rows) list->Add(HistoryListRow(std::move(entry)));
        if (slice.first) list->SelectItem(0);
    }
    if (slice.first) ShowHistoryCount(static_cast<int>(slice.total));
}

}  // namespace

void FillHistoryList(int sort_kind, int type, int answered) {
    uikit::CListUI* list = FindListControl("his_list");
    FitHeadingToColumns(list, list, HistoryColumns());
    StartListRead<HistoryEntry>(HistoryRead(), {HistoryListQuery(sort_kind, type, answered)}, ReadHistoryEntry,
                                ShowHistoryRows);
}

void ShowHistoryCount(int count) {
    const std::string text = FillSkinPattern(SkinText("uistr_his_cnt_pre"), std::to_string(count));
    SetControlText("his_count", AnsiToWide(text, kCountTextCapacity));
}

void ShowAllHistoryNewestFirst() {
    g_historyFilter = HISTORY_FILTER_ALL;
    FillHistoryList(kHistorySortNewestFirst, HISTORY_FILTER_ALL, HISTORY_FILTER_ALL);
}

void FilterHistory(int filter) {
    FillHistoryList(kHistorySortOldestFirst, filter, filter);
    g_historyFilter = filter;
}

void SortHistory(std::string_view button_name) {
    const std::optional<SortClick> click = FindSortClick(kSortPairs, button_name);
    if (!click) return;
    // The filter's value serves as both the type and the answered value of the query.
    FillHistoryList(click->kind, g_historyFilter, g_historyFilter);
    SwapSortButtons(*click);
}

void ClearHistory(CMainDlgWnd& window) {
    const int answer = platform::MessageBox(MessageBoxOwner(&window), SkinText("uistr_his_clear"), "",
                                            uikit::MB_YESNO | uikit::MB_ICONQUESTION);
    if (answer != uikit::IDYES) return;
    HistoryRead().Cancel();
    ExecStatement(ClearHistoryStatement(g_historyFilter));
    if (uikit::CListUI* list = FindListControl("his_list")) list->RemoveAll();
    ShowHistoryCount(0);
}

}  // namespace app
