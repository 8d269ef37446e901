// Layout text from a skin package: the markup reader, then the builder with every attribute
// parser behind it, then one layout pass.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "uikit/uikit.h"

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
    }
    return 0;
}
