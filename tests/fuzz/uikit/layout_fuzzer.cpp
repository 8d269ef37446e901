// Layout text from a skin package: the markup reader, then the builder with every attribute
// parser behind it, one layout pass and one painting with the inline text markup.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "uikit/uikit.h"

// Fonts are looked up once and cached for the life of the process: not leaks of a run.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\n"
           "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libcairo.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto root = uikit::ParseMarkup(text)) {
        for (const auto& [name, value] : root->attributes) {
            uikit::ParseAttributeList(value);
            uikit::ParseInlineMarkup(value);
            uikit::ParseImageSpec(value);
        }
    }
    uikit::CPaintManagerUI manager;
    manager.SetInitSize({400, 300});
    uikit::CDialogBuilder builder;
    if (uikit::CControlUI* root = builder.CreateFromText(text, &manager)) {
        manager.AttachDialog(root);
        manager.UpdateLayout();
        manager.FindControl(uikit::UiPoint{10, 10});
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
        cairo_t* cr = cairo_create(surface);
        uikit::UiCanvas canvas(cr, manager);
        manager.Paint(canvas, {0, 0, 400, 300});
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    return 0;
}
