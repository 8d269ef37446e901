#include <cstdio>

#include "app/shell/main_window.h"
#include "uikit/kit.h"

// Command-line arguments have no effect.
int main() {
    if (!uikit::InitUiKit(uikit::BackendKind::kGtk)) {
        std::fputs("KORVAN QLX K35 needs a graphical display.\n", stderr);
        return 1;
    }
    const int status = RunPhone();
    uikit::ShutdownUiKit();
    return status;
}
