// The surface a picture is drawn from.
#pragma once

#include "uikit/image.h"

typedef struct _cairo cairo_t;

namespace uikit {

// The picture as a surface of the same kind as the target of `cr` (a pixmap on the X server
// for a window), made at its first draw so later draws copy it there instead of sending the
// pixels again; the decoded pixels are let go then. Null when no surface can be made.
cairo_surface_t* PictureSurface(cairo_t* cr, ImageData& image);

}  // namespace uikit
