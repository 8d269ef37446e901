#include "app/history/history_list_row.h"

#include <string>
#include <utility>

#include "app/list_columns.h"
#include "app/list_row_controls.h"
#include "app/screen.h"

namespace app {

namespace {

constexpr int kRowPaddingLeft = 5;
constexpr int kLineInsetLeft = 8;

std::string SkinTextOrNothing(const char* label) { return label ? SkinText(label) : std::string(); }

uikit::CHorizontalLayoutUI* ActionButtons(int row_id) {
    auto* actions = new uikit::CHorizontalLayoutUI;
    actions->ApplyAttributeList("name=\"call_his_act\" width=\"90\" childpadding=\"2\" visible=\"true\"");
    actions->Add(RowImageButton("btn_redial", "file='dial.bmp' mask='#FFFF00FF'", "width=\"20\" height=\"20\""));
    actions->Add(RowImageButton("btn_extdial", "callout.png", "width=\"18\" height=\"18\""));
    uikit::CButtonUI* remove = RowImageButton("btn_del", "delete.png", "width=\"18\" height=\"18\"");
    remove->SetUserData(std::to_string(row_id));
    actions->Add(remove);
    actions->Add(RowImageButton("his_add_addr", "add2addr.png", "width=\"18\" height=\"18\""));
    return actions;
}

uikit::CHorizontalLayoutUI* HistoryRowLine(const HistoryEntry& entry) {
    const ListColumns& columns = HistoryColumns();
    const auto cell = [&](size_t column, const char* more) { return ColumnCellAttributes(columns, column) + more; };
    constexpr const char* kGrey = " textcolor=\"#FF333333\"";
    auto* line = new uikit::CHorizontalLayoutUI;
    // Room for the 20-pixel buttons within the 25-pixel row.
    line->SetInset({kLineInsetLeft, 2, 3, 2});
    line->Add(RowLabel("call_ico", cell(0, ""), HistoryCallerText(entry)));
    line->Add(RowLabel("call_num", cell(1, " textcolor=\"#FF000000\""), entry.number));
    line->Add(RowLabel("call_type", cell(2, kGrey), SkinTextOrNothing(HistoryTypeLabel(entry.type))));
    line->Add(RowLabel("call_result", cell(3, kGrey), SkinTextOrNothing(HistoryResultLabel(entry.answered))));
    line->Add(RowLabel("call_time", cell(4, kGrey), entry.time));
    line->Add(RowLabel("call_dur", cell(5, kGrey), HistoryDurationText(entry)));
    line->Add(ActionButtons(entry.id));
    return line;
}

}  // namespace

const ListColumns& HistoryColumns() {
    // Name, number, type, result, date and duration.
    static constexpr int kWidths[] = {92, 93, 50, 60, 150, 80};
    static const ListColumns columns{kRowPaddingLeft + kLineInsetLeft, kWidths};
    return columns;
}

uikit::CListContainerElementUI* HistoryListRow(HistoryEntry entry) {
    auto* row = EmptyListRow({kRowPaddingLeft, 0, 0, 0});
    row->SetBuilder([entry = std::move(entry)](uikit::CListContainerElementUI& built) { built.Add(HistoryRowLine(entry)); });
    return row;
}

}  // namespace app
