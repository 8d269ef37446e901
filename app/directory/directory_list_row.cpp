#include "app/directory/directory_list_row.h"

#include <utility>

#include "app/store/database.h"
#include "app/directory/directory_query.h"
#include "app/list_columns.h"
#include "app/list_row_controls.h"
#include "app/screen.h"

namespace app {

namespace {

constexpr int kLineInsetLeft = 8;

uikit::CHorizontalLayoutUI* RowButtons() {
    constexpr const char* kButton = "showhtml=\"true\" maxwidth=\"30\" width=\"20\" height=\"20\"";
    auto* buttons = new uikit::CHorizontalLayoutUI;
    buttons->ApplyAttributeList("width=\"60\" padding=\"10,0,0,0\"");
    buttons->Add(RowImageButton("redial", "file='dial.bmp' mask='#FFFF00FF'", kButton));
    buttons->Add(RowImageButton("addr_edit", "edit.png", kButton));
    buttons->Add(RowImageButton("addr_del", "delete.png", kButton));
    return buttons;
}

uikit::CButtonUI* EmailButton(const std::string& email) {
    auto* button = new uikit::CButtonUI;
    button->SetName("la_email");
    button->ApplyAttributeList("showhtml=\"true\" maxwidth=\"160\" " + ColumnCellAttributes(DirectoryColumns(), 3));
    if (!email.empty()) button->SetText("{a}" + email + "{/a}");
    return button;
}

uikit::CHorizontalLayoutUI* ContactRowLine(const ContactEntry& contact) {
    const bool internal = IsInternalContact(contact.type);
    const bool has_email = !contact.email.empty();
    const auto cell = [](size_t column, const char* more) {
        return std::string(more) + ColumnCellAttributes(DirectoryColumns(), column);
    };
    auto* line = new uikit::CHorizontalLayoutUI;
    // Room for the 20-pixel buttons within the 25-pixel row.
    line->SetInset({kLineInsetLeft, 2, 3, 2});
    line->Add(RowLabel("la_name", cell(0, "showhtml=\"true\" maxwidth=\"120\" "), contact.name));
    line->Add(RowLabel("la_number", cell(1, "showhtml=\"true\" maxwidth=\"120\" "), contact.phone));
    line->Add(RowLabel("la_type", cell(2, "maxwidth=\"120\" "),
                       SkinText(internal ? "uistr_addr_internal_type" : "uistr_addr_public_type")));
    line->Add(EmailButton(contact.email));
    line->Add(RowLabel("la_id", "visible=\"false\"", std::to_string(contact.id)));
    line->Add(RowLabel("la_type_tag", "visible=\"false\"", internal ? "in" : "out"));
    line->Add(RowLabel("la_email_tag", "visible=\"false\"", has_email ? "mailto:" + contact.email : ""));
    line->Add(RowLabel("la_email_pure", "visible=\"false\"", contact.email));
    line->Add(RowButtons());
    return line;
}

}  // namespace

const ListColumns& DirectoryColumns() {
    // Name, number, type and e-mail; the e-mail column holds an everyday address whole in the
    // wider Latin letters of the Chinese layout's font.
    static constexpr int kWidths[] = {110, 100, 60, 130};
    static const ListColumns columns{kLineInsetLeft, kWidths};
    return columns;
}

ContactEntry ReadContactEntry(const ResultRow& row) {
    ContactEntry contact;
    contact.id = row.Number("id");
    contact.name = KeptText(row.Text("name"), kContactNameMaxBytes);
    contact.phone = KeptText(row.Text("phone"), kContactPhoneMaxBytes);
    contact.email = KeptText(row.Text("email"), kContactEmailMaxBytes);
    contact.type = row.Number("type");
    return contact;
}

bool IsInternalContact(int type) { return type == CONTACT_INTERNAL; }

uikit::CListContainerElementUI* DirectoryListRow(ContactEntry contact) {
    auto* row = EmptyListRow({0, 0, 2, 0});
    row->SetBuilder([contact = std::move(contact)](uikit::CListContainerElementUI& built) { built.Add(ContactRowLine(contact)); });
    return row;
}

}  // namespace app
