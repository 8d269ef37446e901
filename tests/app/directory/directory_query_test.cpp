// The directory's statements: search, sort, and hostile texts stored and found unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/store/background_read.h"
#include "tests/app/panel_queries_fixture.h"
#include "tests/app/posted_work.h"

namespace {

using namespace app;

// Every field of a list row the directory shows or keeps.
std::string ShownFields(const ResultRow& row) {
    return row.Text("id") + "|" + row.Text("name") + "|" + row.Text("phone") + "|" + row.Text("type") + "|" +
           row.Text("email");
}

std::string PlanStep(const ResultRow& row) { return row.Text("detail"); }

// The rows a read in the background finds for the query on its copy shaped by the setup.
Texts RowsOfCopy(const CopyQuery& sql, std::string (*read_row)(const ResultRow&) = ShownFields) {
    BackgroundRead read;
    Texts rows;
    StartListRead<std::string>(read, sql, read_row, [&](ListSlice<std::string> slice) {
        rows.insert(rows.end(), slice.rows.begin(), slice.rows.end());
    });
    EXPECT_TRUE(RunPostedWorkUntil([&] { return !read.Pending(); }, std::chrono::seconds(60)));
    return rows;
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

// The copy's indexes change how the join finds calls, not what it finds.
TEST_F(PanelQueriesTest, DirectoryCopyFindsTheFilesRowsWithoutScanningEveryCall) {
    AddContact("a", "2001");
    AddContact("a", "2002", CONTACT_INTERNAL, "a@x");
    AddContact("b", "0123");
    AddContact("c", "123");
    AddContact("d", "3003", CONTACT_INTERNAL, "d@x");
    ExecStatement("insert into addr(name, type) values('no phone', 1)");
    for (const char* number : {"2001", "*92001", "92002", "*90123", "0123", "123", "00123", "3003", "4004"}) {
        AddCall(1, 1, number, "t");
    }
    for (int kind = 0; kind <= 8; ++kind) {
        for (const char* key : {"", "a", "012", "3"}) {
            const std::string query = ContactListQuery(kind, key);
            Texts in_file;
            ReadRows(query, [&](const ResultRow& row) { in_file.push_back(ShownFields(row)); });
            EXPECT_EQ(RowsOfCopy({query, ContactListCopySetup()}), in_file) << kind << " " << key;
        }
    }
    const Texts plan = RowsOfCopy({"explain query plan " + ContactListQuery(0, ""), ContactListCopySetup()}, PlanStep);
    ASSERT_FALSE(plan.empty());
    for (const std::string& step : plan) EXPECT_EQ(step.find("SCAN history"), std::string::npos) << step;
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
