// Builds a control tree from a layout: the `Window` element's attributes, `Font`, `Image` and
// `Default` elements go to the paint manager; the first control element becomes the root.
// Unknown elements are skipped with their children, unknown attributes are ignored.
#pragma once

#include <string_view>

#include "uikit/control.h"

namespace uikit {

class CPaintManagerUI;

class IDialogBuilderCallback {
public:
    // A control for an element the kit does not know, or null to skip it.
    virtual CControlUI* CreateControl(std::string_view element_name) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

// A new control for a layout element name such as "Button", or null for an unknown name.
CControlUI* CreateControlByName(std::string_view element_name);

class CDialogBuilder {
public:
    // Reads the layout entry from the resources (the package when one is set, else the
    // resource folder). Returns the root control, owned by the caller until attached with
    // CPaintManagerUI::AttachDialog, or null when the entry is missing or not well formed.
    CControlUI* Create(std::string_view layout_name, CPaintManagerUI* manager,
                       IDialogBuilderCallback* callback = nullptr);
    CControlUI* CreateFromText(std::string_view markup, CPaintManagerUI* manager,
                               IDialogBuilderCallback* callback = nullptr);
};

}  // namespace uikit
