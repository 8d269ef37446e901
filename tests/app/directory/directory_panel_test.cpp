// The directory panel in the main window: listing, searching and sorting, the contact form,
// deleting a contact, calling it and writing to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/calling/lines.h"
#include "app/shell/main_window.h"
#include "tests/app/panels_fixture.h"

namespace {

using namespace app;
using Texts = std::vector<std::string>;
using DirectoryPanelTest = PanelsTest;

const std::vector<StoredContact> kContacts = {
    {"Alice", "2001", 1, "alice@example.org"},
    {"Bob", "013800138000", 2, ""},
    {"Carol", "3001", 2, "carol-at-example"},
};

const std::vector<std::pair<const char*, const char*>> kHeadingsAndCells = {
    {"ao_name", "la_name"}, {"ao_number", "la_number"}, {"ao_type", "la_type"}, {"ao_lastcall", "la_email"}};

TEST_F(DirectoryPanelTest, OpensClosedOnTheNewestContactsWithTheirWordsAndRecords) {
    StartWith({}, kContacts);
    Control("addr_edp")->SetVisible(true);
    Click("directory");
    EXPECT_FALSE(Visible("addr_edp"));
    EXPECT_EQ(Control("addr_list_box")->GetFixedHeight(), 400);
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Carol", "Bob", "Alice"}));
    EXPECT_EQ(Column("addr_list", "la_number"), (Texts{"3001", "013800138000", "2001"}));
    EXPECT_EQ(Column("addr_list", "la_type"), (Texts{"Public", "Public", "Internal"}));
    EXPECT_EQ(Column("addr_list", "la_type_tag"), (Texts{"out", "out", "in"}));
    EXPECT_EQ(Column("addr_list", "la_id"), (Texts{"3", "2", "1"}));
    EXPECT_EQ(Column("addr_list", "la_email"), (Texts{"{a}carol-at-example{/a}", "", "{a}alice@example.org{/a}"}));
    EXPECT_EQ(Column("addr_list", "la_email_tag"), (Texts{"mailto:carol-at-example", "", "mailto:alice@example.org"}));
    ExpectHeadingsOverCells("addr_list", kHeadingsAndCells);
}

TEST_F(DirectoryPanelTest, SearchAllAndSortingUseTheSearchBox) {
    StartWith({}, kContacts);
    Click("directory");
    SetText("addr_key", "o");
    Click("addr_search");
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Carol", "Bob"}));
    Click("addr_all");
    EXPECT_EQ(RowCount("addr_list"), 3);
    EXPECT_EQ(Text("addr_key"), "o");
    // The next sort filters by the box's key again.
    Click("addr_name_upper");
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Bob", "Carol"}));
    EXPECT_FALSE(Visible("addr_name_upper"));
    EXPECT_TRUE(Visible("addr_name_down"));
    Click("addr_name_down");
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Carol", "Bob"}));
    EXPECT_TRUE(Visible("addr_name_upper"));
    Click("addr_lastcall_upper");
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Bob", "Carol"}));
    // Column titles made header cells sort descending by their column and leave the arrows.
    Notify("headerclick", "ao_name");
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Carol", "Bob"}));
    Notify("headerclick", "ao_number");
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Carol", "Bob"}));
    Notify("headerclick", "ao_lastcall");
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Carol", "Bob"}));
    EXPECT_TRUE(Visible("addr_lastcall_down"));
    // Reopening lists newest first under the key typed earlier; the arrows stay.
    Click("directory");
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Carol", "Bob"}));
    EXPECT_TRUE(Visible("addr_lastcall_down"));
}

TEST_F(DirectoryPanelTest, FormAddsEditsAndRefusesAContactWithoutNameOrNumber) {
    StartWith({}, kContacts);
    Click("directory");
    Click("addr_add");
    EXPECT_TRUE(Visible("addr_edp"));
    EXPECT_EQ(Control("addr_list_box")->GetFixedHeight(), 175);
    EXPECT_EQ((Texts{Text("addr_id"), Text("addr_name"), Text("addr_number"), Text("addr_email")}),
              (Texts{"", "", "", ""}));
    EXPECT_TRUE(Selected("addr_out"));
    SetText("addr_name", "Dave");
    SetText("addr_number", "4001");
    SelectOption("addr_in");
    Click("addr_apply");
    EXPECT_FALSE(Visible("addr_edp"));
    EXPECT_EQ(Control("addr_list_box")->GetFixedHeight(), 400);
    EXPECT_EQ(Query("select name || ':' || phone || ':' || type || ':' || email from addr where id = 4"), "Dave:4001:1:");
    EXPECT_EQ(Column("addr_list", "la_name")[0], "Dave");

    // Editing fills the form from the row and saves over the same contact.
    ClickInRow("addr_list", 3, "addr_edit");
    EXPECT_EQ((Texts{Text("addr_id"), Text("addr_name"), Text("addr_number"), Text("addr_email")}),
              (Texts{"1", "Alice", "2001", "alice@example.org"}));
    EXPECT_TRUE(Selected("addr_in"));
    SetText("addr_name", "Alicia");
    SelectOption("addr_out");
    Click("addr_apply");
    EXPECT_EQ(Query("select name || ':' || type from addr where id = 1"), "Alicia:2");
    EXPECT_EQ(Query("select count(*) from addr"), "4");

    // A new contact with a name that exists is still a new row; the list shows the name once.
    Click("addr_add");
    SetText("addr_name", "Bob");
    SetText("addr_number", "5001");
    Click("addr_apply");
    EXPECT_EQ(Query("select count(*) from addr where name = 'Bob'"), "2");
    EXPECT_EQ(RowCount("addr_list"), 4);

    for (const auto& [name, number] : {std::pair{"", "6001"}, std::pair{"Eve", ""}}) {
        Click("addr_add");
        SetText("addr_name", name);
        SetText("addr_number", number);
        Click("addr_apply");
        EXPECT_FALSE(Visible("addr_edp"));
    }
    ClickInRow("addr_list", 0, "addr_edit");
    SetText("addr_name", "Mallory");
    Click("addr_cancel");
    EXPECT_FALSE(Visible("addr_edp"));
    EXPECT_EQ(Query("select count(*) from addr"), "5");
}

TEST_F(DirectoryPanelTest, DeletingAContactWaitsForTheTimerAndKeepsTheOtherRowsInOrder) {
    StartWith({}, kContacts);
    Click("directory");
    AnswerNo();
    ClickInRow("addr_list", 1, "addr_del");
    EXPECT_EQ(SelectedRow("addr_list"), 1);
    EXPECT_EQ(BoxTexts(), Texts{"Delete ?"});
    EXPECT_FALSE(backend_->TimerPeriod(window_, TIMER_DELETE_CONTACT).has_value());

    AnswerYes();
    ClickInRow("addr_list", 1, "addr_del");
    EXPECT_EQ(backend_->TimerPeriod(window_, TIMER_DELETE_CONTACT), 100u);
    EXPECT_EQ(RowCount("addr_list"), 3);
    backend_->AdvanceClock(100);
    EXPECT_FALSE(backend_->TimerPeriod(window_, TIMER_DELETE_CONTACT).has_value());
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Carol", "Alice"}));
    EXPECT_EQ(Query("select group_concat(name) from addr"), "Alice,Carol");
}

// A sort's rows land while the question is open, or between the Yes and the tick; either way
// the contact of the clicked row is the one deleted.
class DirectoryDeleteDuringSortTest : public PanelsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DirectoryDeleteDuringSortTest, TheClickedContactIsDeletedWhereverTheSortPutItsRow) {
    StartWith({}, kContacts);
    Click("directory");
    NotifyOnly("headerclick", "ao_number");
    reads_land_during_questions_ = GetParam();
    AnswerYes();
    ClickInRow("addr_list", 0, "addr_del");  // Carol, the newest
    backend_->AdvanceClock(100);
    EXPECT_EQ(Column("addr_list", "la_name"), (Texts{"Alice", "Bob"}));
    EXPECT_EQ(Query("select group_concat(name) from addr"), "Alice,Bob");
}

INSTANTIATE_TEST_SUITE_P(RowsLand, DirectoryDeleteDuringSortTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "DuringTheQuestion" : "BeforeTheTick"; });

TEST_F(DirectoryPanelTest, ContactsAreCalledByTheirTypeAndOnlyOnAFreeLine) {
    StartWith({}, kContacts);
    Click("directory");
    const std::string registrar = "@127.0.0.1:" + std::to_string(peer_.port());
    ClickInRow("addr_list", 1, "redial");
    EXPECT_EQ(NextInviteTarget(), "sip:*9013800138000" + registrar);
    EXPECT_EQ(Text("edit_dialnum"), "*9013800138000");
    ClickInRow("addr_list", 2, "redial");
    EXPECT_EQ(NextInviteTarget(std::chrono::milliseconds(100)), "");
    HangUp();
    ASSERT_FALSE(AnyLineBusy());
    ClickInRow("addr_list", 2, "redial");
    EXPECT_EQ(NextInviteTarget(), "sip:2001" + registrar);
    HangUp();
}

TEST_F(DirectoryPanelTest, AnEmailWithAnAtSignOpensTheMailProgram) {
    StartWith({}, kContacts);
    Click("directory");
    ClickInRow("addr_list", 0, "la_email");  // no at sign
    ClickInRow("addr_list", 1, "la_email");  // no e-mail
    EXPECT_TRUE(backend_->OpenedUris().empty());
    ClickInRow("addr_list", 2, "la_email");
    EXPECT_EQ(backend_->OpenedUris(), Texts{"mailto:alice@example.org"});
}

// Texts with quotes of every kind, format characters, backslashes, CJK and great length go
// through the form into the table, into the list, into a search and back into the form.
TEST_F(DirectoryPanelTest, HostileTextsSurviveSavingListingSearchingAndEditing) {
    const std::string long_name = std::string(40, '\'') + "王小明王小明王小明";  // 67 bytes
    const struct {
        std::string name;
        std::string shown;  // what the list keeps of it
    } cases[] = {
        {"O'Brien", "O'Brien"},
        {"x'); delete from addr; --", "x'); delete from addr; --"},
        {"say \"hi\" \\ %s %d %n 100%", "say \"hi\" \\ %s %d %n 100%"},
        {"王小明'的", "王小明'的"},
        {long_name, long_name.substr(0, 61)},  // cut to 63 bytes, never inside a character
    };
    StartWith({}, {});
    Click("directory");
    for (const auto& c : cases) {
        Click("addr_add");
        SetText("addr_name", c.name);
        SetText("addr_number", c.name);
        SetText("addr_email", c.name + "@x");
        Click("addr_apply");
        SetText("addr_key", c.shown);
        Click("addr_search");
        ASSERT_EQ(Column("addr_list", "la_name"), Texts{c.shown}) << c.name;
        EXPECT_EQ(RowItem("addr_list", 0, "la_number"), c.shown);
        ClickInRow("addr_list", 0, "addr_edit");
        EXPECT_EQ(Text("addr_name"), c.shown);
        SetText("addr_name", c.shown + "'");
        Click("addr_apply");
        SetText("addr_key", "");
        Click("addr_search");
        EXPECT_EQ(Column("addr_list", "la_name")[0], c.shown + "'");
    }
    EXPECT_EQ(Query("select count(*) from addr"), "5");
}

TEST_F(DirectoryPanelTest, TheChineseLayoutGivesItsWordsAndWidths) {
    StartWith({}, kContacts, 0);
    Click("directory");
    EXPECT_EQ(Column("addr_list", "la_type"), (Texts{"外线", "外线", "分机"}));
    ExpectHeadingsOverCells("addr_list", kHeadingsAndCells);
    AnswerNo();
    ClickInRow("addr_list", 0, "addr_del");
    EXPECT_EQ(BoxTexts(), Texts{"确定删除该联系人？"});
}

}  // namespace
