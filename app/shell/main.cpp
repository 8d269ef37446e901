#include <cstdio>
#include <memory>

#include "app/shell/main_window.h"
#include "uikit/gtk/gtk_backend.h"
#include "uikit/kit.h"

// Command-line arguments have no effect.
int main() {
    std::unique_ptr<uikit::Backend> gtk = uikit::gtk::MakeGtkBackend();
    if (!gtk) {
        std::fputs("KORVAN QLX K35 needs a graphical display.\n", stderr);
        return 1;
    }
    uikit::InstallBackend(std::move(gtk));
    const int status = app::RunPhone();
    uikit::ShutdownUiKit();
    return status;
}
