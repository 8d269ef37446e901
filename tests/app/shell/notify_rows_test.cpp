#include <gtest/gtest.h>

#include "app/shell/notify_rows.h"

namespace {

using namespace app;

void Noop(CMainDlgWnd&, uikit::TNotifyUI&) {}

using Match = NotifyRow::Match;

// Shaped like the window's click and selectchanged tables.
const NotifyRow kClick[] = {
    {Match::kWholeName, "link_url", Noop},
    {Match::kNamePart, "btn_num_", Noop},
    {Match::kWholeName, "call_rcd", Noop},
    {Match::kWholeName, "my_btn_num_c", Noop},
};
const NotifyRow kSelect[] = {
    {Match::kNamePart, "line_", Noop, true},
    {Match::kWholeName, "soft_phone", Noop},
    {Match::kWholeName, "line_2", Noop},
};

TEST(NotifyRowsTest, WholeNamesPartsAndRowsThatKeepTesting) {
    struct Case {
        std::span<const NotifyRow> table;
        const char* sender;
        std::vector<const NotifyRow*> rows;
    };
    const Case cases[] = {
        {kClick, "link_url", {&kClick[0]}},
        {kClick, "btn_num_5", {&kClick[1]}},
        {kClick, "my_btn_num_c", {&kClick[1]}},  // the part row stands first
        {kClick, "call_rcd", {&kClick[2]}},
        {kClick, "Call_rcd", {}},
        {kClick, "btn_num", {}},
        {kSelect, "line_2", {&kSelect[0], &kSelect[2]}},
        {kSelect, "soft_phone", {&kSelect[1]}},
        {kSelect, "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchingRows(c.table, c.sender), c.rows) << c.sender;
}

}  // namespace
