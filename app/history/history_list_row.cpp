#include "app/history/history_list_row.h"

#include <string>

#include "app/list_row_controls.h"
#include "app/screen.h"

namespace {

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

}  // namespace

uikit::CListContainerElementUI* HistoryListRow(const HistoryEntry& entry, bool chinese_widths) {
    const std::string result_width = chinese_widths ? "40" : "50";
    auto* row = new uikit::CListContainerElementUI;
    row->ApplyAttributeList("height=\"25\" padding=\"5,0,0,0\" bordersize=\"1\" bordercolor=\"#808080\"");
    auto* line = new uikit::CHorizontalLayoutUI;
    line->ApplyAttributeList("inset=\"8,5,3,5\"");
    line->Add(RowLabel("call_ico", "width=\"90\"", HistoryCallerText(entry)));
    line->Add(RowLabel("call_num", "width=\"90\" padding=\"10,0,0,0\" align=\"left\" textcolor=\"#FF000000\"",
                       entry.number));
    line->Add(RowLabel("call_type", "width=\"40\" padding=\"10,0,0,0\" align=\"left\" textcolor=\"#FF333333\"",
                       SkinTextOrNothing(HistoryTypeLabel(entry.type))));
    line->Add(RowLabel("call_result", "width=\"" + result_width + "\" align=\"left\" textcolor=\"#FF333333\"",
                       SkinTextOrNothing(HistoryResultLabel(entry.answered))));
    line->Add(RowLabel("call_time", "width=\"150\" padding=\"10,0,0,0\" align=\"left\" textcolor=\"#FF333333\"",
                       entry.time));
    line->Add(RowLabel("call_dur", "width=\"60\" padding=\"10,0,10,0\" align=\"left\" textcolor=\"#FF333333\"",
                       HistoryDurationText(entry)));
    line->Add(ActionButtons(entry.id));
    row->Add(line);
    return row;
}
