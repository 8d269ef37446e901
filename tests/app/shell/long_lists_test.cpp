// The history and the directory with thousands of rows: every row is listed in the order asked
// for, with its hidden data and the count, while only the rows near the view hold controls and
// are laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/phone_tables.h"
#include "app/store/background_read.h"
#include "tests/app/panels_fixture.h"
#include "uikit/list.h"

namespace {

using LongListsTest = PanelsTest;

constexpr int kRows = 3000;
// The lists show a dozen rows or so; a page above and below the view is built with them.
constexpr int kMostBuiltRows = 60;

std::string Numbered(const char* pattern, int value) {
    char text[32];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

// Calls one second apart, the oldest first; every third one an incoming call missed.
std::vector<StoredCall> ManyCalls() {
    std::vector<StoredCall> calls;
    for (int i = 0; i < kRows; ++i) {
        const bool missed = i % 3 == 0;
        calls.push_back({missed ? 2 : 1, missed ? 2 : 1, Numbered("8%05d", (i * 7919) % kRows),
                         Numbered("2026-03-01 10:%05d", i), "5", ""});
    }
    return calls;
}

std::vector<StoredContact> ManyContacts() {
    std::vector<StoredContact> contacts;
    for (int i = 1; i <= kRows; ++i) {
        contacts.push_back({Numbered("Name%05d", (i * 7919) % kRows), Numbered("7%05d", i), 2, ""});
    }
    return contacts;
}

// After a layout pass.
int BuiltRows(const char* list_name) {
    app::g_paintManager->UpdateLayout();
    return dynamic_cast<uikit::CListUI*>(app::g_paintManager->FindControl(list_name))->CountBuiltRows();
}

// How many rows the last layout pass placed.
int PlacedRows(const char* list_name) {
    app::g_paintManager->UpdateLayout();
    return dynamic_cast<uikit::CListUI*>(app::g_paintManager->FindControl(list_name))->CountRowsPlacedLastPass();
}

bool SortedBy(const std::vector<std::string>& texts, bool ascending) {
    return ascending ? std::is_sorted(texts.begin(), texts.end())
                     : std::is_sorted(texts.rbegin(), texts.rend());
}

TEST_F(LongListsTest, HistoryListsEveryCallInOrderWithFewRowsBuilt) {
    StartWith(ManyCalls(), {});
    Click("history");
    ASSERT_EQ(RowCount("his_list"), kRows);
    EXPECT_EQ(Text("his_count"), "{f 2}ALL：3000{/f}");
    EXPECT_LE(BuiltRows("his_list"), kMostBuiltRows);
    EXPECT_LE(PlacedRows("his_list"), kMostBuiltRows);
    EXPECT_EQ(SelectedRow("his_list"), 0);
    EXPECT_EQ(RowItem("his_list", 0, "call_time"), "2026-03-01 10:02999");
    EXPECT_EQ(RowItem("his_list", kRows - 1, "call_time"), "2026-03-01 10:00000");
    EXPECT_EQ(RowItemControl("his_list", kRows - 1, "btn_del")->GetUserData(), "1");
    EXPECT_EQ(RowItem("his_list", kRows - 1, "call_result"), "Miss");
    EXPECT_EQ(RowItem("his_list", kRows - 2, "call_dur"), "00:00:05");

    Click("his_number_down");
    EXPECT_TRUE(SortedBy(Column("his_list", "call_num"), true));
    Click("his_number_upper");
    EXPECT_TRUE(SortedBy(Column("his_list", "call_num"), false));
    // Rows read by index are let go again once they are far from the view.
    EXPECT_LE(BuiltRows("his_list"), kMostBuiltRows);

    Click("his_type_missed");
    EXPECT_EQ(RowCount("his_list"), kRows / 3);
    EXPECT_EQ(Text("his_count"), "{f 2}ALL：1000{/f}");
    EXPECT_EQ(RowItem("his_list", kRows / 3 - 1, "call_type"), "In");
}

// The click only starts the read: the window is free for input until the rows arrive, and
// the list keeps what it showed until then.
TEST_F(LongListsTest, OpeningAListLeavesTheWindowFreeUntilItsRowsArrive) {
    StartWith(ManyCalls(), ManyContacts());
    for (const auto& [opener, list] : {std::pair{"history", "his_list"}, std::pair{"directory", "addr_list"}}) {
        app::g_paintManager->SendNotify(Control(opener), uikit::kNotifyClick);
        EXPECT_TRUE(app::BackgroundReadsPending()) << opener;
        EXPECT_EQ(RowCount(list), 0) << opener;
        WaitForListReads();
        EXPECT_EQ(RowCount(list), kRows) << opener;
    }
    Click("his_type_missed");
    app::g_paintManager->SendNotify(Control("his_type_all"), uikit::kNotifyClick);
    EXPECT_EQ(RowCount("his_list"), kRows / 3);
    EXPECT_EQ(Text("his_count"), "{f 2}ALL：1000{/f}");
    WaitForListReads();
    EXPECT_EQ(RowCount("his_list"), kRows);
}

TEST_F(LongListsTest, DirectoryListsEveryContactInOrderWithFewRowsBuilt) {
    StartWith({}, ManyContacts());
    Click("directory");
    ASSERT_EQ(RowCount("addr_list"), kRows);
    EXPECT_LE(BuiltRows("addr_list"), kMostBuiltRows);
    EXPECT_LE(PlacedRows("addr_list"), kMostBuiltRows);
    EXPECT_EQ(RowItem("addr_list", 0, "la_id"), "3000");
    EXPECT_EQ(RowItem("addr_list", 0, "la_number"), "703000");
    EXPECT_EQ(RowItem("addr_list", kRows - 1, "la_id"), "1");
    EXPECT_EQ(RowItem("addr_list", kRows - 1, "la_type_tag"), "out");

    Click("addr_name_upper");
    EXPECT_TRUE(SortedBy(Column("addr_list", "la_name"), true));
    Click("addr_name_down");
    EXPECT_TRUE(SortedBy(Column("addr_list", "la_name"), false));
    EXPECT_LE(BuiltRows("addr_list"), kMostBuiltRows);

    SetText("addr_key", "Name029");
    Click("addr_search");
    EXPECT_EQ(RowCount("addr_list"), 100);
    EXPECT_EQ(RowItem("addr_list", 99, "la_name").substr(0, 7), "Name029");
}

}  // namespace
