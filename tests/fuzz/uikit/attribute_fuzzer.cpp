// Attribute text as the program hands it to controls, and the value formats inside it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "uikit/uikit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [name, value] : uikit::ParseAttributeList(text)) {
        uikit::ParseColor(value);
        uikit::ParseRect(value);
        uikit::ParseSize(value);
        uikit::InlineTextPlain(uikit::ParseInlineMarkup(value));
    }
    uikit::CListContainerElementUI row;
    row.ApplyAttributeList(text);
    uikit::CComboUI combo;
    combo.ApplyAttributeList(text);
    uikit::CSliderUI slider;
    slider.ApplyAttributeList(text);
    uikit::CTabLayoutUI tabs;
    tabs.ApplyAttributeList(text);
    return 0;
}
