#include "app/directory/directory_row_actions.h"

#include <string>
#include <vector>

#include "app/store/database.h"
#include "app/directory/directory_query.h"
#include "app/calling/list_dialling.h"
#include "app/list_row_controls.h"
#include "app/screen.h"
#include "platform/shell.h"
#include "uikit/activex.h"

namespace app {

namespace {

constexpr unsigned kDeleteDelayMs = 100;

// The contacts whose deletion the user confirmed, until the tick deletes them. Kept from the
// click, as rows a list read hands on meanwhile (during the question, too) replace the selection.
std::vector<int>& ContactsToDelete() {
    static std::vector<int> ids;
    return ids;
}

std::string RowItemText(uikit::CControlUI* row, const char* item_name) {
    const uikit::CControlUI* item = FindChildControl(row, item_name);
    return item ? item->GetText() : std::string();
}

}  // namespace

void AskToDeleteContact(CMainDlgWnd& window, uikit::CControlUI* button) {
    SelectEnclosingRow(button);
    uikit::CControlUI* row = EnclosingListRow(button);
    const uikit::CControlUI* id_label = row ? FindChildControl(row, "la_id") : nullptr;
    if (!id_label) return;
    const int id = ParseNumber(id_label->GetText());
    const int answer = platform::MessageBox(MessageBoxOwner(&window), SkinText("uistr_addr_del_alert"), "",
                                            uikit::MB_YESNO | uikit::MB_ICONQUESTION);
    if (answer != uikit::IDYES) return;
    ContactsToDelete().push_back(id);
    SetWindowTimer(window, TIMER_DELETE_CONTACT, kDeleteDelayMs);
}

void OnDeleteContactTick(CMainDlgWnd& window) {
    KillWindowTimer(window, TIMER_DELETE_CONTACT);
    const std::vector<int> ids = std::move(ContactsToDelete());
    ContactsToDelete().clear();
    for (const int id : ids) {
        ExecStatement(DeleteContactStatement(id));
        RemoveListRowOf(FindListControl("addr_list"), "la_id", false, id);
    }
}

void DialContactRow(uikit::CControlUI* button) {
    uikit::CControlUI* row = EnclosingListRow(button);
    const uikit::CControlUI* number = FindChildControl(row, "la_number");
    if (!number) return;
    const bool internal = RowItemText(row, "la_type_tag").find("in") != std::string::npos;
    DialFromList(ContactDialNumber(number->GetText(), internal));
}

void WriteEmailToContact(uikit::CControlUI* button) {
    const std::string target = RowItemText(button ? button->GetParent() : nullptr, "la_email_tag");
    if (target.find('@') == std::string::npos) return;
    if (auto* browser = dynamic_cast<uikit::CActiveXUI*>(FindControl("ie"))) browser->Navigate(target);
}

}  // namespace app
