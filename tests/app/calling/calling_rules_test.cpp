// Rules of the calling code that need no engine: key table, dial box, durations, caller
// texts, destinations, and how the handlers move the window for reports made up here.
#include <gtest/gtest.h>

#include "app/calling/call_events.h"
#include "app/calling/caller_id.h"
#include "app/store/database.h"
#include "app/calling/dial_box.h"
#include "app/calling/dialling.h"
#include "app/calling/key_input.h"
#include "app/calling/lines.h"
#include "app/skin_pattern.h"
#include "app/calling/talk_time.h"
#include "app/phone_tables.h"
#include "tests/app/test_database.h"
#include "tests/app/calling/fake_screen.h"

namespace {

using namespace app;

TEST(FormatDurationTest, HoursMinutesSeconds) {
    const std::pair<int, const char*> cases[] = {
        {0, "00:00:00"}, {65, "00:01:05"}, {3725, "01:02:05"}, {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

TEST(KeyTableTest, VirtualKeysAndShift) {
    struct Case {
        int code;
        bool shift;
        KeyAction action;
        char key;
        bool handled;
    };
    const Case cases[] = {
        {0x08, false, KeyAction::EraseLast, 0, false},
        {0x0D, false, KeyAction::DialOrAnswer, 0, true},
        {0x1B, false, KeyAction::HangUp, 0, false},
        {0x20, false, KeyAction::Swallow, 0, true},
        {'0', false, KeyAction::Press, '0', true},
        {'7', true, KeyAction::Press, '7', true},
        {'3', false, KeyAction::Press, '3', true},
        {'3', true, KeyAction::Press, '#', true},
        {'8', false, KeyAction::Press, '8', true},
        {'8', true, KeyAction::Press, '*', true},
        {0x23, false, KeyAction::Press, '#', true},
        {0x2A, false, KeyAction::Press, '*', true},
        {0x60, false, KeyAction::Press, '0', true},
        {0x69, false, KeyAction::Press, '9', true},
        {0x6A, false, KeyAction::Press, '*', true},
        {'A', false, KeyAction::None, 0, false},
        {0x6B, false, KeyAction::None, 0, false},
        {0x2F, false, KeyAction::None, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const KeyBinding binding = KeyBindingOf(c.code, c.shift);
        EXPECT_EQ(binding.action, c.action);
        EXPECT_EQ(binding.key, c.key);
        EXPECT_EQ(binding.handled, c.handled);
    }
}

TEST(DialBoxTest, ThirtyFirstKeyEmptiesTheShownBoxAndTheNextStartsANewNumber) {
    std::string text;
    for (int i = 0; i < 30; ++i) text = EditDialBox(text, '5').text;
    EXPECT_EQ(text, std::string(30, '5'));
    const DialBoxEdit full = EditDialBox(text, '6');
    EXPECT_EQ(full.text, "");
    EXPECT_TRUE(full.shown);
    const DialBoxEdit next = EditDialBox(full.text, '7');
    EXPECT_EQ(next.text, "7");
    EXPECT_TRUE(next.shown);
}

TEST(DialBoxTest, RemoveLastCharacter) {
    const struct {
        std::string text;
        std::string left;
        bool shown;
    } cases[] = {{"", "", false}, {"1", "", false}, {"123", "12", true}, {"12\u00e9", "12", true}};
    for (const auto& c : cases) {
        const DialBoxEdit edit = EditDialBox(c.text, 'r');
        EXPECT_EQ(edit.text, c.left) << c.text;
        EXPECT_EQ(edit.shown, c.shown) << c.text;
    }
}

TEST(CallerIdTest, NumberFromContactAndNameFromRemoteParty) {
    // A Contact with a user part names the number; one without takes it from the remote party.
    const struct {
        const char* contact;
        const char* party;
        const char* number;
    } numbers[] = {
        {"<sip:2001@127.0.0.1:5060>", "<sip:3003@127.0.0.1>", "2001"},
        {"sip:2001@host", "<sip:3003@h>", "2001"},
        {"2001@host", "<sip:3003@h>", "2001"},
        {"<sip:123456789012345678901234567890@h>", "<sip:3003@h>", "123456789012345678901234"},
        {"<sip:127.0.0.1:27084;transport=udp>", "\"Bob\" <sip:3003@127.0.0.1:27084>", "3003"},
        {"<sip:127.0.0.1:27084;transport=udp>", "\"a:b@c\" <sip:3003@h>", "3003"},
        {"<sip:host.example>", "sip:3003@h;tag=1", "3003"},
        {"<sip:host.example>", "<sip:pbx.example:5060;transport=udp>", "pbx.example"},
        {"<sip:host.example>", "<sip:[::1]:5060>", "[::1]"},
        {"<sip:host.example>", "<sip:123456789012345678901234567890@h>", "12345678901234567890123456789"},
        {"", "<sip:3003@h>", "3003"},
        {"", "", ""},
    };
    for (const auto& c : numbers) EXPECT_EQ(CallerNumber(c.contact, c.party), c.number) << c.contact << " " << c.party;
    const struct {
        const char* remote;
        const char* name;
    } names[] = {
        {"\"Alice\" <sip:2001@h>", "Alice"},
        {"\"John Smith\" <sip:2001@h>", "John Smith"},
        {"<sip:2001@h>", "00000"},
        {"<sip:2001@a-very-long-host-name.example>;x=\"late\"", "00000"},
        {"\"An unclosed name that runs on and on\" <sip:1@h>", "An unclosed name that runs o"},
    };
    for (const auto& c : names) EXPECT_EQ(CallerName(c.remote), c.name) << c.remote;
}

TEST(DialDestinationTest, NumberStaysAUserPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"2001", "sip:2001@10.0.0.1:5060"},
        {"*72#", "sip:*72#@10.0.0.1:5060"},
        {"1@evil.example", "sip:1%40evil.example@10.0.0.1:5060"},
        {"1>;x", "sip:1%3E%3Bx@10.0.0.1:5060"},
        {"1 2", "sip:1%202@10.0.0.1:5060"},
    };
    for (const auto& [number, uri] : cases) EXPECT_EQ(DialDestination(number, "10.0.0.1:5060"), uri);
}

TEST(SkinPatternTest, FirstPlaceholderTakesTheValueVerbatim) {
    EXPECT_EQ(FillSkinPattern("Talking：%s", "00:01:05"), "Talking：00:01:05");
    EXPECT_EQ(FillSkinPattern("%d%% of %s", "5"), "5% of %s");
    EXPECT_EQ(FillSkinPattern("%s Calling in", "%n%s"), "%n%s Calling in");
    EXPECT_EQ(FillSkinPattern("no placeholder", "x"), "no placeholder");
}

// The handlers, fed with reports made up here; no engine runs, so its calls fail quietly.
class CallHandlerRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTemplateDatabase(dir_.File("db"));
        ASSERT_TRUE(OpenDatabase(dir_.File("db")));
        g_services.screen = &screen_;
        ResetPhoneTables();
    }
    void TearDown() override {
        g_services = {};
        ResetPhoneTables();
        CloseDatabase();
    }

    static CallReport Report(sua::CallId call, sua::InvState state, int last_status = 0) {
        CallReport report;
        report.call = call;
        report.has_info = true;
        report.info.state = state;
        report.info.last_status = last_status;
        return report;
    }

    TempDir dir_;
    FakeScreen screen_;
};

TEST_F(CallHandlerRulesTest, AnnouncementAtTheEndOfACall) {
    const struct {
        const char* announcement;
        bool confirmed;
        const char* after;
    } cases[] = {
        {"Alice Calling in", true, ""},
        {"Alice Calling in", false, "Alice Not Answered"},
        {"John Smith Calling in", false, "John Not Answered"},
        {"2001 Not Answered", false, "2001 Not Answered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announcement);
        screen_.SetText("stat_callin", c.announcement);
        g_lineCallIds[1] = 7;
        if (c.confirmed) OnCallState(Report(7, sua::INV_STATE_CONFIRMED));
        OnCallState(Report(7, sua::INV_STATE_DISCONNECTED));
        EXPECT_EQ(screen_.Text("stat_callin"), c.after);
        EXPECT_EQ(screen_.Text("stat_callin_tag"), "");
    }
}

TEST_F(CallHandlerRulesTest, EarlyStateOfOtherCodeEmptiesTheStatus) {
    g_lineCallIds[0] = 3;
    OnCallState(Report(3, sua::INV_STATE_CALLING));
    EXPECT_EQ(screen_.Text("stat_callout"), "Call Inviting");
    OnCallState(Report(3, sua::INV_STATE_EARLY, 181));
    EXPECT_EQ(screen_.Text("stat_callout"), "");
    EXPECT_EQ(g_lines[0].status, "");
    EXPECT_EQ(g_lines[0].state, sua::INV_STATE_EARLY);
}

TEST_F(CallHandlerRulesTest, CallEndingOnAnotherLineFreesItAndOffersTheDialButton) {
    g_lineCallIds[2] = 9;
    g_lines[2].number = "2001";
    screen_.Show("btn_dial", false);
    screen_.Show("btn_hang", true);
    OnCallState(Report(9, sua::INV_STATE_CONFIRMED));
    EXPECT_EQ(screen_.controls["line_3"].selected_image, "iconbutton_down_do.bmp");
    OnCallState(Report(9, sua::INV_STATE_DISCONNECTED));
    EXPECT_EQ(g_lineCallIds[2], -1);
    EXPECT_EQ(g_lines[2].number, "");
    EXPECT_EQ(screen_.controls["line_3"].selected_image, "icon_black.png");
    EXPECT_EQ(screen_.controls["line_3"].text, "{b}3{/b}");
    EXPECT_EQ(screen_.Buttons(), "dial");
}

TEST_F(CallHandlerRulesTest, LineIconOfNoLineChangesNothing) {
    g_lineCallIds = {4, 5, 6};
    for (int line : {0, 4, -1}) SetLineIcon(line, LINE_IDLE);
    EXPECT_EQ(g_lineCallIds, (std::array<int, LINE_COUNT>{4, 5, 6}));
    EXPECT_TRUE(AnyLineBusy());
}

TEST_F(CallHandlerRulesTest, SwitchingToAFreeLineEmptiesTheDialBox) {
    g_lineCallIds[1] = 5;
    screen_.SetText("edit_dialnum", "123");
    screen_.Show("btn_dial", false);
    screen_.Show("btn_hang", true);
    SelectLine(3);
    EXPECT_EQ(g_currentLine, 2);
    EXPECT_TRUE(screen_.controls["line_3"].selected);
    EXPECT_EQ(screen_.Text("edit_dialnum"), "");
    EXPECT_FALSE(screen_.Visible("edit_dialnum"));
    EXPECT_EQ(screen_.Buttons(), "dial");
    EXPECT_FALSE(screen_.TimerRuns(2));
    // The typed text was kept with line 1 but a free line never shows it again.
    EXPECT_EQ(g_lines[0].number, "123");
    SelectLine(1);
    EXPECT_EQ(screen_.Text("edit_dialnum"), "");
}

}  // namespace
