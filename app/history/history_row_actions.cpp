#include "app/history/history_row_actions.h"

#include <optional>
#include <string>
#include <vector>

#include "app/store/database.h"
#include "app/history/history_entry.h"
#include "app/history/history_query.h"
#include "app/calling/list_dialling.h"
#include "app/list_row_controls.h"
#include "app/screen.h"
#include "app/store/text_encoding.h"
#include "platform/shell.h"

namespace app {

namespace {

constexpr unsigned kDeleteDelayMs = 100;

// The calls whose deletion the user confirmed, until the tick deletes them. Kept from the click,
// as rows a list read hands on meanwhile (during the question, too) replace the selection.
std::vector<int>& CallsToDelete() {
    static std::vector<int> row_ids;
    return row_ids;
}

struct CopiedCall {
    std::string number;
    std::string display_name;
};

uikit::CControlUI* SelectedRowButton(const char* button_name) {
    uikit::CControlUI* row = SelectedListRow(FindListControl("his_list"));
    return row ? FindChildControl(row, button_name) : nullptr;
}

std::optional<CopiedCall> ReadCall(int row_id) {
    std::optional<CopiedCall> call;
    ReadRows(SelectHistoryRowStatement(row_id), [&](const ResultRow& row) {
        call = CopiedCall{KeptText(row.Text("number"), kHistoryTextMaxBytes),
                          KeptText(row.Text("display_name"), kHistoryTextMaxBytes)};
    });
    return call;
}

}  // namespace

void AskToDeleteHistoryRow(CMainDlgWnd& window, uikit::CControlUI* button) {
    SelectEnclosingRow(button);
    const int row_id = ParseNumber(button->GetUserData());
    const int answer = platform::MessageBox(MessageBoxOwner(&window), SkinText("uistr_call_his_del"), "",
                                            uikit::MB_YESNO | uikit::MB_ICONQUESTION);
    if (answer != uikit::IDYES) return;
    CallsToDelete().push_back(row_id);
    SetWindowTimer(window, TIMER_DELETE_HISTORY, kDeleteDelayMs);
}

void OnDeleteHistoryTick(CMainDlgWnd& window) {
    KillWindowTimer(window, TIMER_DELETE_HISTORY);
    const std::vector<int> row_ids = std::move(CallsToDelete());
    CallsToDelete().clear();
    for (const int row_id : row_ids) {
        ExecStatement(DeleteHistoryRowStatement(row_id));
        RemoveListRowOf(FindListControl("his_list"), "btn_del", true, row_id);
    }
}

void RedialHistoryRow(uikit::CControlUI* button, bool outside_line) {
    uikit::CControlUI* number_label = FindChildControl(EnclosingListRow(button), "call_num");
    if (!number_label) return;
    const std::string number = number_label->GetText();
    DialFromList(outside_line ? HistoryOutsideNumber(number) : number);
}

bool AddHistoryToDirectory() {
    uikit::CControlUI* button = SelectedRowButton("btn_del");
    if (!button) return false;
    const std::optional<CopiedCall> call = ReadCall(ParseNumber(button->GetUserData()));
    if (!call) return false;
    const std::string name =
        call->display_name.empty() ? WideToUtf8(SkinText("uistr_addr_unknow_name")) : call->display_name;
    ExecStatement(InsertContactFromHistoryStatement(name, call->number));
    return true;
}

void CopyHistoryRowToDirectory(uikit::CControlUI* button) {
    SelectEnclosingRow(button);
    if (!AddHistoryToDirectory()) return;
    platform::MessageBox(nullptr, SkinText("uistr_his2addr"), "", uikit::MB_OK);
}

}  // namespace app
