// The history's statements: what the list finds under each filter and sort, and what clearing removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/store/lookup_indexes.h"
#include "tests/app/panel_queries_fixture.h"

namespace {

using namespace app;

TEST_F(PanelQueriesTest, HistoryNamesCallsFromTheDirectoryWithOrWithoutAPrefix) {
    AddContact("Alice", "2001");
    AddContact("Bob", "3001");
    AddCall(1, 1, "2001", "2026-01-01 10:00:00");
    AddCall(1, 1, "*92001", "2026-01-01 11:00:00");
    AddCall(1, 1, "93001", "2026-01-01 12:00:00");
    AddCall(1, 1, "4001", "2026-01-01 13:00:00");
    AddCall(2, 2, "3001", "2026-01-01 14:00:00", "0", "Caller");

    const std::string newest_first = HistoryListQuery(kHistorySortNewestFirst, HISTORY_FILTER_ALL, 0);
    EXPECT_EQ(Column(newest_first, "number"), (Texts{"3001", "4001", "93001", "*92001", "2001"}));
    EXPECT_EQ(Column(newest_first, "name"), (Texts{"Bob", "", "Bob", "Alice", "Alice"}));
    EXPECT_EQ(Column(newest_first, "display_name"), (Texts{"Caller", "", "", "", ""}));
}

// Without it each call is compared with every contact: minutes for 10,000 of each.
TEST_F(PanelQueriesTest, HistoryLooksContactsUpByPhoneOnceIndexesAreAdded) {
    AddLookupIndexes();
    std::string plan;
    ReadRows("explain query plan " + HistoryListQuery(kHistorySortNewestFirst, HISTORY_FILTER_ALL, 0),
             [&](const ResultRow& row) { plan += row.Text("detail") + "\n"; });
    EXPECT_NE(plan.find("SEARCH addr USING INDEX addr_phone"), std::string::npos) << plan;
}

TEST_F(PanelQueriesTest, MissedFilterListsOnlyIncomingCallsThatRangUnanswered) {
    AddCall(2, 2, "rang", "2026-01-01 10:00:00");
    AddCall(2, 0, "refused", "2026-01-01 11:00:00");
    AddCall(2, 1, "answered", "2026-01-01 12:00:00");
    AddCall(2, 3, "early", "2026-01-01 13:00:00");
    AddCall(1, 2, "out-rang", "2026-01-01 14:00:00");
    AddCall(2, 2, "rang-later", "2026-01-01 15:00:00");

    EXPECT_EQ(Column(HistoryListQuery(kHistorySortOldestFirst, HISTORY_FILTER_MISSED, HISTORY_FILTER_MISSED), "number"),
              (Texts{"rang", "rang-later"}));
    EXPECT_EQ(Column(HistoryListQuery(kHistorySortOldestFirst, HISTORY_FILTER_ALL, 1), "number").size(), 6u);
}

TEST_F(PanelQueriesTest, HistorySortKindsOrderByTheirColumn) {
    AddCall(1, 1, "20", "2026-01-01 10:00:00", "100");
    AddCall(2, 2, "100", "2026-01-01 12:00:00", "9", "x");
    AddCall(1, 0, "9", "2026-01-01 11:00:00", "20");
    const struct {
        int kind;
        Texts numbers;
    } cases[] = {
        {0, {"100", "20", "9"}},   // number, as text
        {1, {"9", "20", "100"}},
        {2, {"20", "9", "100"}},   // time
        {3, {"100", "9", "20"}},
        {4, {"20", "9", "100"}},   // length as text: '100' < '20' < '9'
        {5, {"100", "9", "20"}},
        {9, {"100", "20", "9"}},   // answered descending
        {12, {"100", "9", "20"}},  // no such kind: newest first
        {-1, {"100", "9", "20"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Column(HistoryListQuery(c.kind, HISTORY_FILTER_ALL, 0), "number"), c.numbers) << c.kind;
    }
}

TEST_F(PanelQueriesTest, ClearingRemovesWhatTheFilterShows) {
    AddCall(2, 2, "rang", "t1");
    AddCall(2, 0, "refused", "t2");
    AddCall(2, 3, "early", "t3");
    AddCall(2, 1, "answered", "t4");
    AddCall(1, 2, "out-rang", "t5");
    ExecStatement(ClearHistoryStatement(HISTORY_FILTER_MISSED));
    EXPECT_EQ(Column(HistoryListQuery(kHistorySortOldestFirst, HISTORY_FILTER_ALL, 0), "number"),
              (Texts{"refused", "early", "answered", "out-rang"}));
    ExecStatement(ClearHistoryStatement(HISTORY_FILTER_ALL));
    EXPECT_TRUE(Column(HistoryListQuery(kHistorySortOldestFirst, HISTORY_FILTER_ALL, 0), "number").empty());
}

}  // namespace
