// Translation of GTK key events to the kit's virtual-key codes.
#pragma once

#include <gdk/gdk.h>

namespace uikit::gtk {

// The virtual-key code of the key, from its unshifted meaning ('3' for Shift+3); 0 for keys
// without one.
int VirtualKeyOf(const GdkEventKey* event);

}  // namespace uikit::gtk
