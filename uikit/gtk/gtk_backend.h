// The backend on a real display: GTK 3 windows drawn with Cairo and Pango.
#pragma once

#include <memory>

#include "uikit/backend.h"

namespace uikit::gtk {

// Null when GTK cannot start (no display).
std::unique_ptr<Backend> MakeGtkBackend();

}  // namespace uikit::gtk
