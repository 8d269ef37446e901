// The history and directory statements on a database shaped like the template: what each
// list finds, in which order, and what clearing and saving change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/store/database.h"
#include "app/directory/directory_query.h"
#include "app/history/history_query.h"
#include "app/store/lookup_indexes.h"
#include "tests/app/test_database.h"

namespace {

using namespace app;
using Texts = std::vector<std::string>;

class PanelQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("panels.db");
        WriteTemplateDatabase(path_);
        ASSERT_TRUE(OpenDatabase(path_));
        ExecStatement("PRAGMA synchronous=OFF");
    }
    void TearDown() override { CloseDatabase(); }

    // One column of every row a query finds, in order.
    static Texts Column(const std::string& sql, const char* column) {
        Texts texts;
        ReadRows(sql, [&](const ResultRow& row) { texts.push_back(row.Text(column)); });
        return texts;
    }
    void AddCall(int type, int answered, const std::string& number, const std::string& time,
                 const std::string& length = "0", const std::string& display_name = "") {
        ExecStatement(FormatStatement(
            "insert into history(type, answered, number, time, length, display_name) values(%d, %d, '%s', '%s', '%s', '%s')",
            type, answered, QuoteText(number).c_str(), QuoteText(time).c_str(), length.c_str(),
            QuoteText(display_name).c_str()));
    }
    void AddContact(const std::string& name, const std::string& phone, int type = CONTACT_PUBLIC,
                    const std::string& email = "") {
        ExecStatement(SaveContactStatement({name, phone, email, type, 0}));
    }

    TempDir dir_;
    std::string path_;
};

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

TEST_F(PanelQueriesTest, DirectorySearchMatchesAnywhereWithLikeRules) {
    AddContact("Alice Smith", "2001");
    AddContact("bob", "13800138000");
    AddContact("Carol_X", "3001");
    AddContact("CarolY", "3002");
    ExecStatement("insert into addr(type) values(1)");  // neither name nor phone
    const struct {
        const char* key;
        Texts names;
    } cases[] = {
        {"", {"Alice Smith", "CarolY", "Carol_X", "bob"}},
        {"smith", {"Alice Smith"}},   // ASCII letters match in either case
        {"0013", {"bob"}},            // inside the number
        {"Carol_", {"CarolY", "Carol_X"}},  // "_" is any one character
        {"%X", {"Carol_X"}},          // "%" is any run of characters
        {"nobody", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Column(ContactListQuery(5, c.key), "name"), c.names) << c.key;
    }
}

TEST_F(PanelQueriesTest, DirectoryFoldsEqualNamesAndSortsByEachKind) {
    AddContact("b", "1", CONTACT_INTERNAL, "z@x");
    AddContact("a", "3", CONTACT_PUBLIC, "y@x");
    AddContact("c", "2", CONTACT_PUBLIC, "");
    AddContact("a", "4", CONTACT_PUBLIC, "w@x");
    AddCall(1, 1, "*91", "t1");  // joined to "b" through its prefix, still one row
    AddCall(1, 1, "1", "t2");
    // The folded "a" shows one of its two rows, so the cases keep "a" where either row puts it.
    const struct {
        int kind;
        Texts names;
    } cases[] = {
        {1, {"c", "b", "a"}}, {5, {"a", "b", "c"}}, {2, {"a", "c", "b"}}, {6, {"b", "c", "a"}},
        {3, {"b", "a", "c"}}, {7, {"c", "a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Column(ContactListQuery(c.kind, ""), "name"), c.names) << c.kind;
    EXPECT_EQ(Column(ContactListQuery(4, ""), "name").back(), "b");
    EXPECT_EQ(Column(ContactListQuery(8, ""), "name").front(), "b");
    // A kind without an order still lists every contact once.
    Texts unordered = Column(ContactListQuery(9, ""), "name");
    std::sort(unordered.begin(), unordered.end());
    EXPECT_EQ(unordered, (Texts{"a", "b", "c"}));
}

TEST_F(PanelQueriesTest, DirectoryListsTheNewestContactFirst) {
    for (const char* name : {"x", "z", "y"}) AddContact(name, "1");
    EXPECT_EQ(Column(ContactListQuery(kContactSortNewestFirst, ""), "name"), (Texts{"y", "z", "x"}));
}

TEST_F(PanelQueriesTest, HostileTextsAreStoredSearchedAndUpdatedUnchanged) {
    const std::string hostile[] = {
        "O'Brien",
        "''",
        "x'); delete from addr; --",
        "say \"hi\"",
        "back\\slash\\'",
        "100% %s %d %n",
        std::string(300, '\''),
        "王小明'的电话",
    };
    for (const std::string& text : hostile) {
        AddContact("keep", "1");
        AddContact(text, text, CONTACT_INTERNAL, text);
        Texts found;
        ReadRows(ContactListQuery(kContactSortNewestFirst, text), [&](const ResultRow& row) {
            found.push_back(row.Text("name"));
            EXPECT_EQ(row.Text("phone"), text);
            EXPECT_EQ(row.Text("email"), text);
            EXPECT_EQ(row.Number("type"), CONTACT_INTERNAL);
        });
        ASSERT_EQ(found, Texts{text});
        const int id = ParseNumber(QueryText(path_, "select id from addr where name='keep' order by id desc"));
        ExecStatement(SaveContactStatement({text + "'", text, "", CONTACT_PUBLIC, id}));
        EXPECT_EQ(QueryText(path_, "select name from addr where id=" + std::to_string(id)), text + "'");
        ExecStatement(InsertContactFromHistoryStatement(text, text));
        EXPECT_EQ(QueryText(path_, "select name from addr order by id desc limit 1"), text);
        ExecStatement("delete from addr");
    }
}

}  // namespace
