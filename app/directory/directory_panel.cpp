#include "app/directory/directory_panel.h"

#include <utility>
#include <vector>

#include "app/directory/directory_list_row.h"
#include "app/directory/directory_query.h"
#include "app/directory/contact_form.h"
#include "app/list_row_controls.h"
#include "app/screen.h"
#include "app/sort_buttons.h"
#include "app/store/background_read.h"
#include "app/store/text_encoding.h"

namespace app {

namespace {

constexpr SortButtonPair kSortPairs[] = {
    {"addr_name", 1, 5},
    {"addr_number", 2, 6},
    {"addr_type", 4, 8},
    {"addr_lastcall", 3, 7},
};

struct HeaderSort {
    const char* header;
    int kind;
};

constexpr HeaderSort kHeaderSorts[] = {{"ao_name", 1}, {"ao_number", 2}, {"ao_lastcall", 3}};

BackgroundRead& DirectoryRead() {
    static BackgroundRead read;
    return read;
}

void ShowContactRows(ListSlice<ContactEntry> slice) {
    uikit::CListUI* list = FindListControl("addr_list");
    if (!list) return;
    if (slice.first) list->RemoveAll();
    for (ContactEntry& contact : slice.rows) list->Add(DirectoryListRow(std::move(contact)));
}

}  // namespace

void FillDirectoryList(int sort_kind, const std::string& key) {
    FitHeadingToColumns(FindControl("addr_list_box"), FindListControl("addr_list"), DirectoryColumns());
    StartListRead<ContactEntry>(DirectoryRead(), {ContactListQuery(sort_kind, WideToUtf8(key)), ContactListCopySetup()},
                                ReadContactEntry, ShowContactRows);
}

std::string DirectorySearchKey() {
    const uikit::CControlUI* key = FindControl("addr_key");
    return key ? key->GetText() : std::string();
}

void SearchDirectory() { FillDirectoryList(kContactSortNewestFirst, DirectorySearchKey()); }

void ShowDirectoryOnOpen() {
    CloseContactForm();
    SearchDirectory();
}

void SortDirectory(std::string_view button_name) {
    const std::optional<SortClick> click = FindSortClick(kSortPairs, button_name);
    if (!click) return;
    SwapSortButtons(*click);
    FillDirectoryList(click->kind, DirectorySearchKey());
}

void SortDirectoryByHeader(std::string_view header_name) {
    for (const HeaderSort& sort : kHeaderSorts) {
        if (header_name == sort.header) FillDirectoryList(sort.kind, DirectorySearchKey());
    }
}

}  // namespace app
