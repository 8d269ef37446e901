#include "app/directory/contact_form.h"

#include <string>

#include "app/store/database.h"
#include "app/directory/directory_list_row.h"
#include "app/directory/directory_panel.h"
#include "app/directory/directory_query.h"
#include "app/screen.h"
#include "app/store/text_encoding.h"
#include "uikit/button.h"

namespace app {

namespace {

void SetListBoxHeight(const char* height_attribute) {
    if (uikit::CControlUI* list_box = FindControl("addr_list_box")) list_box->ApplyAttributeList(height_attribute);
}

void OpenContactForm() {
    ShowControl("addr_edp", true);
    SetListBoxHeight("height=\"175\"");
}

void SelectContactType(bool internal) {
    auto* in = dynamic_cast<uikit::COptionUI*>(FindControl("addr_in"));
    auto* out = dynamic_cast<uikit::COptionUI*>(FindControl("addr_out"));
    // The option that goes off first, so a grouped option reports only the one selected.
    if (internal) {
        if (out) out->Selected(false);
        if (in) in->Selected(true);
    } else {
        if (in) in->Selected(false);
        if (out) out->Selected(true);
    }
}

bool PublicSelected() {
    auto* out = dynamic_cast<uikit::COptionUI*>(FindControl("addr_out"));
    return out && out->IsSelected();
}

std::string FieldText(const char* name) {
    const uikit::CControlUI* field = FindControl(name);
    return field ? field->GetText() : std::string();
}

// Copies the text of the row's item into the form field, when the row has that item.
void CopyRowText(uikit::CControlUI* row, const char* item_name, const char* field_name) {
    if (uikit::CControlUI* item = FindChildControl(row, item_name)) SetControlText(field_name, item->GetText());
}

}  // namespace

void OpenNewContactForm() {
    for (const char* field : {"addr_id", "addr_name", "addr_number", "addr_email"}) SetControlText(field, "");
    SelectContactType(false);
    OpenContactForm();
}

void OpenContactFormForRow(uikit::CControlUI* button) {
    // The button sits in the row's strip of buttons, which sits in the row's line of items.
    uikit::CControlUI* strip = button ? button->GetParent() : nullptr;
    uikit::CControlUI* row = strip ? strip->GetParent() : nullptr;
    CopyRowText(row, "la_name", "addr_name");
    CopyRowText(row, "la_email_pure", "addr_email");
    if (FindChildControl(row, "la_number")) {
        const uikit::CControlUI* tag = FindChildControl(row, "la_type_tag");
        SelectContactType(tag && tag->GetText().find("in") != std::string::npos);
        CopyRowText(row, "la_number", "addr_number");
    }
    CopyRowText(row, "la_id", "addr_id");
    OpenContactForm();
}

void CloseContactForm() {
    SetListBoxHeight("height=\"400\"");
    ShowControl("addr_edp", false);
}

bool SaveContact() {
    const std::string name = FieldText("addr_name");
    const std::string phone = FieldText("addr_number");
    if (name.empty() || phone.empty()) return false;
    ContactForm form;
    form.name = CutToBytes(WideToUtf8(name), kContactNameMaxBytes);
    form.phone = CutToBytes(WideToUtf8(phone), kContactPhoneMaxBytes);
    form.email = CutToBytes(WideToUtf8(FieldText("addr_email")), kContactEmailMaxBytes);
    form.type = PublicSelected() ? CONTACT_PUBLIC : CONTACT_INTERNAL;
    form.id = ParseNumber(FieldText("addr_id"));
    ExecStatement(SaveContactStatement(form));
    return true;
}

void ApplyContactForm() {
    CloseContactForm();
    if (SaveContact()) SearchDirectory();
}

}  // namespace app
