// The backend chosen by kind, for programs that can run either (the tests).
#include "uikit/gtk/gtk_backend.h"
#include "uikit/headless/headless_backend.h"
#include "uikit/kit.h"

namespace uikit {

bool InitUiKit(BackendKind kind) {
    if (kind == BackendKind::kHeadless) {
        InstallBackend(std::make_unique<headless::HeadlessBackend>());
        return true;
    }
    std::unique_ptr<Backend> gtk = gtk::MakeGtkBackend();
    if (!gtk) return false;
    InstallBackend(std::move(gtk));
    return true;
}

}  // namespace uikit
