// The directory's statements: search, sort, and hostile texts stored and found unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/app/panel_queries_fixture.h"

namespace {

using namespace app;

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
