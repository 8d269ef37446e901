// Stand-in for an embedded browser: it shows nothing, and navigating opens the address with
// the desktop's default handler (a "mailto:" address opens the mail program).
#pragma once

#include "uikit/control.h"

namespace uikit {

class CActiveXUI : public CControlUI {
public:
    std::string GetClass() const override;
    const std::string& GetClsid() const { return clsid_; }
    // Hands the address to the desktop; false when there is no backend or it refused.
    bool Navigate(const std::string& url);
    void SetAttribute(std::string_view name, std::string_view value) override;

private:
    std::string clsid_;
};

}  // namespace uikit
