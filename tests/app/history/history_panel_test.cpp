// The call history panel in the main window: what it lists and shows, its filters and sort
// buttons, clearing, deleting a row, calling a row again and copying it into the directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/calling/call_history_rows.h"
#include "app/history/history_panel.h"
#include "app/history/history_query.h"
#include "app/calling/lines.h"
#include "app/shell/main_window.h"
#include "tests/app/panels_fixture.h"

namespace {

using namespace app;
using Texts = std::vector<std::string>;
using HistoryPanelTest = PanelsTest;

// One call of each kind the list tells apart, oldest first.
const std::vector<StoredCall> kCalls = {
    {1, 1, "2001", "2026-03-01 09:00:00", "65", ""},           // answered
    {1, 2, "*92001", "2026-03-01 09:10:00", "0", ""},          // rang, with the outside prefix
    {1, 3, "3003", "2026-03-01 09:20:00", "0", ""},            // early media only
    {1, 0, "#21", "2026-03-01 09:30:00", "0", ""},             // failed before ringing
    {2, 0, "5005", "2026-03-01 09:40:00", "0", "00000"},   // refused: every line busy
    {2, 2, "6006", "2026-03-01 09:50:00", "0", "Bob"},     // rang on the current line
};
const std::vector<StoredContact> kContacts = {{"Alice", "2001", 2, ""}};

TEST_F(HistoryPanelTest, OpensOnEveryCallNewestFirstWithNamesWordsAndCount) {
    StartWith(kCalls, kContacts);
    g_historyFilter = HISTORY_FILTER_MISSED;
    Click("history");
    EXPECT_EQ(g_historyFilter, HISTORY_FILTER_ALL);
    EXPECT_EQ(Column("his_list", "call_num"), (Texts{"6006", "5005", "#21", "3003", "*92001", "2001"}));
    EXPECT_EQ(Column("his_list", "call_ico"), (Texts{"Bob", "00000", "", "", "Alice", "Alice"}));
    EXPECT_EQ(Column("his_list", "call_type"), (Texts{"In", "In", "Out", "Out", "Out", "Out"}));
    EXPECT_EQ(Column("his_list", "call_result"), (Texts{"Miss", "Fail", "Fail", "Miss", "Miss", "Succ"}));
    EXPECT_EQ(Column("his_list", "call_dur"), (Texts{"", "", "", "", "", "00:01:05"}));
    EXPECT_EQ(RowItem("his_list", 0, "call_time"), "2026-03-01 09:50:00");
    EXPECT_EQ(RowItem("his_list", 5, "btn_del"), "");
    EXPECT_EQ(RowItemControl("his_list", 5, "btn_del")->GetUserData(), "1");
    EXPECT_EQ(SelectedRow("his_list"), 0);
    EXPECT_EQ(Text("his_count"), "{f 2}ALL：6{/f}");
}

TEST_F(HistoryPanelTest, MissedFilterHoldsThroughSortingAndAllBringsEveryCallBack) {
    StartWith(kCalls, kContacts);
    Click("history");
    Click("his_type_missed");
    EXPECT_EQ(g_historyFilter, HISTORY_FILTER_MISSED);
    EXPECT_EQ(Column("his_list", "call_num"), Texts{"6006"});
    EXPECT_EQ(Text("his_count"), "{f 2}ALL：1{/f}");

    Click("his_number_upper");
    EXPECT_EQ(Column("his_list", "call_num"), Texts{"6006"});
    EXPECT_FALSE(Visible("his_number_upper"));
    EXPECT_TRUE(Visible("his_number_down"));

    Click("his_type_all");
    EXPECT_EQ(g_historyFilter, HISTORY_FILTER_ALL);
    EXPECT_EQ(RowCount("his_list"), 6);
    Click("his_number_down");
    EXPECT_EQ(Column("his_list", "call_num"), (Texts{"#21", "*92001", "2001", "3003", "5005", "6006"}));
    EXPECT_TRUE(Visible("his_number_upper"));
    EXPECT_FALSE(Visible("his_number_down"));
    Click("his_dur_upper");
    EXPECT_EQ(Column("his_list", "call_num")[0], "2001");
    // As options, the filter buttons would refill the list without changing the filter.
    Notify("selectchanged", "his_type_missed");
    EXPECT_EQ(Column("his_list", "call_num"), Texts{"6006"});
    EXPECT_EQ(g_historyFilter, HISTORY_FILTER_ALL);
    Notify("selectchanged", "his_type_all");
    EXPECT_EQ(RowCount("his_list"), 6);
    // Reopening starts from every call newest first; the arrows stay as the last click left them.
    Click("his_type_missed");
    Click("history");
    EXPECT_EQ(RowCount("his_list"), 6);
    EXPECT_EQ(g_historyFilter, HISTORY_FILTER_ALL);
    EXPECT_TRUE(Visible("his_dur_down"));
}

TEST_F(HistoryPanelTest, ClearingAsksAndRemovesWhatTheFilterShows) {
    StartWith(kCalls, kContacts);
    Click("history");
    Click("his_type_missed");
    AnswerNo();
    Click("his_clear");
    EXPECT_EQ(BoxTexts(), Texts{"Delete ?"});
    EXPECT_EQ(backend_->MessageBoxes()[0].type, uikit::MB_YESNO | uikit::MB_ICONQUESTION);
    EXPECT_EQ(backend_->MessageBoxes()[0].owner, window_);
    EXPECT_EQ(RowCount("his_list"), 1);

    AnswerYes();
    Click("his_clear");
    EXPECT_EQ(RowCount("his_list"), 0);
    EXPECT_EQ(Text("his_count"), "{f 2}ALL：0{/f}");
    EXPECT_EQ(Query("select group_concat(number) from history"), "2001,*92001,3003,#21,5005");

    Click("his_type_all");
    Click("his_clear");
    EXPECT_EQ(Query("select count(*) from history"), "0");
}

TEST_F(HistoryPanelTest, DeletingARowWaitsForTheTimerAndLeavesTheCount) {
    StartWith(kCalls, kContacts);
    Click("history");
    AnswerNo();
    ClickInRow("his_list", 2, "btn_del");
    EXPECT_EQ(BoxTexts(), Texts{"Delete ?"});
    EXPECT_FALSE(backend_->TimerPeriod(window_, TIMER_DELETE_HISTORY).has_value());

    AnswerYes();
    ClickInRow("his_list", 2, "btn_del");
    EXPECT_EQ(SelectedRow("his_list"), 2);
    EXPECT_EQ(backend_->TimerPeriod(window_, TIMER_DELETE_HISTORY), 100u);
    EXPECT_EQ(RowCount("his_list"), 6);
    backend_->AdvanceClock(100);
    EXPECT_FALSE(backend_->TimerPeriod(window_, TIMER_DELETE_HISTORY).has_value());
    EXPECT_EQ(Column("his_list", "call_num"), (Texts{"6006", "5005", "3003", "*92001", "2001"}));
    EXPECT_EQ(Query("select count(*) from history where number='#21'"), "0");
    EXPECT_EQ(Query("select count(*) from history"), "5");
    EXPECT_EQ(Text("his_count"), "{f 2}ALL：6{/f}");
}

// A sort's rows land while the question is open, or between the Yes and the tick; either way
// the call of the clicked row is the one deleted.
class HistoryDeleteDuringSortTest : public PanelsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HistoryDeleteDuringSortTest, TheClickedCallIsDeletedWhereverTheSortPutItsRow) {
    StartWith(kCalls, kContacts);
    Click("history");
    NotifyOnly("click", "his_number_down");
    reads_land_during_questions_ = GetParam();
    AnswerYes();
    ClickInRow("his_list", 0, "btn_del");  // 6006, the newest; the sort puts #21 first
    backend_->AdvanceClock(100);
    EXPECT_EQ(Column("his_list", "call_num"), (Texts{"#21", "*92001", "2001", "3003", "5005"}));
    EXPECT_EQ(Query("select group_concat(number) from history"), "2001,*92001,3003,#21,5005");
}

INSTANTIATE_TEST_SUITE_P(RowsLand, HistoryDeleteDuringSortTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "DuringTheQuestion" : "BeforeTheTick"; });

// Another program holds the file locked (an open exclusive transaction) while the user opens
// History and clicks Missed and All, and calls start and end: once the lock goes the list shows
// every call and the file holds each call's row and length.
TEST_F(HistoryPanelTest, ListsAndCallsWaitForALockAnotherProgramHolds) {
    StartWith(kCalls, kContacts);
    sqlite3* other_program = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &other_program), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other_program, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    NotifyOnly("click", "history");
    NotifyOnly("click", "his_type_missed");
    NotifyOnly("click", "his_type_all");
    FinishHistoryRow(HistoryRowUserData(6), 65);  // 6006 was answered and lasted 65 s
    const std::optional<int> new_call = InsertOutgoingHistoryRow("7007");
    ASSERT_TRUE(new_call.has_value());
    FinishHistoryRow(HistoryRowUserData(*new_call), 30);
    EXPECT_EQ(RowCount("his_list"), 0);

    sqlite3_exec(other_program, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(other_program);
    WaitForListReads();
    EXPECT_EQ(RowCount("his_list"), 7);
    EXPECT_EQ(Text("his_count"), "{f 2}ALL：7{/f}");
    EXPECT_EQ(Query("select group_concat(number || ':' || length) from history where number in ('6006', '7007')"),
              "6006:65,7007:30");
}

TEST_F(HistoryPanelTest, RowNumbersAreCalledAsDialledOrAsOutsideNumbers) {
    StartWith(kCalls, kContacts);
    Click("history");
    const std::string registrar = "@127.0.0.1:" + std::to_string(peer_.port());
    const struct {
        int row;
        const char* button;
        std::string target;
    } cases[] = {
        {5, "btn_extdial", "sip:*92001" + registrar},  // 2001 with the prefix
        {4, "btn_extdial", "sip:*92001" + registrar},  // already prefixed
        {2, "btn_extdial", "sip:%2321" + registrar},   // a service code stays as it is
        {3, "btn_redial", "sip:3003" + registrar},
    };
    for (const auto& c : cases) {
        ClickInRow("his_list", c.row, c.button);
        EXPECT_EQ(NextInviteTarget(), c.target) << c.row << " " << c.button;
        // While the current line holds the call, no row dials.
        ClickInRow("his_list", 0, "btn_redial");
        EXPECT_EQ(NextInviteTarget(std::chrono::milliseconds(100)), "");
        HangUp();
        ASSERT_FALSE(AnyLineBusy());
    }
}

TEST_F(HistoryPanelTest, CopyingARowAddsAnInternalContactNamedByTheCaller) {
    StartWith(kCalls, kContacts);
    Click("history");
    ClickInRow("his_list", 1, "his_add_addr");  // incoming, display name "00000"
    ClickInRow("his_list", 3, "his_add_addr");  // outgoing, no display name
    EXPECT_EQ(BoxTexts(), (Texts{"Add Finished", "Add Finished"}));
    EXPECT_EQ(backend_->MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(backend_->MessageBoxes()[0].type, uikit::MB_OK);
    EXPECT_EQ(Query("select group_concat(name || ':' || phone || ':' || type, ' ') from addr where id > 1"),
              "00000:5005:1 Unknown:3003:1");

    // A call gone from the table since the list was filled adds nothing and says nothing.
    RunSql(db_, "delete from history where number='6006'");
    ClickInRow("his_list", 0, "his_add_addr");
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(Query("select count(*) from addr"), "3");
}

TEST_F(HistoryPanelTest, HostileCallerNamesAreShownAndCopiedUnchanged) {
    const std::string long_name = std::string(60, '"') + "王小明";  // 69 bytes
    const struct {
        std::string display_name;
        std::string shown;  // the list keeps 63 bytes, never cutting a character
    } cases[] = {
        {"O'Brien", "O'Brien"},
        {"x'); delete from history; --", "x'); delete from history; --"},
        {"\\ \" 100% %s %n {b}", "\\ \" 100% %s %n {b}"},
        {long_name, long_name.substr(0, 63)},
    };
    std::vector<StoredCall> calls;
    for (const auto& c : cases) {
        const std::string minute = std::to_string(10 + calls.size());
        calls.push_back({2, 2, "7007", "2026-03-02 08:" + minute + ":00", "0", c.display_name});
    }
    StartWith(calls, {});
    Click("history");
    for (int row = 0; row < 4; ++row) {
        const auto& c = cases[3 - row];
        EXPECT_EQ(RowItem("his_list", row, "call_ico"), c.shown) << row;
        ClickInRow("his_list", row, "his_add_addr");
        EXPECT_EQ(Query("select name from addr order by id desc limit 1"), c.shown) << row;
    }
    EXPECT_EQ(Query("select count(*) from history"), "4");
}

struct LanguageCase {
    int lang;
    Texts words;  // type and result of the missed call
    const char* count;
};

class HistoryLanguageTest : public PanelsTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(HistoryLanguageTest, WordsFollowTheLayoutAndHeadingsSitOverTheirCells) {
    StartWith({kCalls.back()}, {}, GetParam().lang);
    Click("history");
    EXPECT_EQ((Texts{RowItem("his_list", 0, "call_type"), RowItem("his_list", 0, "call_result")}), GetParam().words);
    EXPECT_EQ(Text("his_count"), GetParam().count);
    ExpectHeadingsOverCells("his_list", {{"his_name", "call_ico"},
                                         {"his_number", "call_num"},
                                         {"his_type", "call_type"},
                                         {"his_result", "call_result"},
                                         {"his_date", "call_time"},
                                         {"his_dur", "call_dur"}});
}

INSTANTIATE_TEST_SUITE_P(Layouts, HistoryLanguageTest,
                         ::testing::Values(LanguageCase{1, {"In", "Miss"}, "{f 2}ALL：1{/f}"},
                                           LanguageCase{0, {"呼入", "未接"}, "{f 2}总计：1{/f}"}));

}  // namespace
