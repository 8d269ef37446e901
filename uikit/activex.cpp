/*
 * Gives the ActiveX control its class name, keeps the clsid attribute for GetClsid, and hands
 * navigation to the installed backend's URI opener.
 */
#include "uikit/activex.h"

#include "uikit/kit.h"

namespace uikit {

std::string CActiveXUI::GetClass() const { return "ActiveXUI"; }

bool CActiveXUI::Navigate(const std::string& url) {
    if (url.empty() || !ActiveBackend()) return false;
    return ActiveBackend()->OpenUri(url);
}

void CActiveXUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "clsid") {
        clsid_.assign(value);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

}  // namespace uikit
