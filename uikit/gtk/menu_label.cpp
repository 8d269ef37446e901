/*
 * Rewrites a Windows-style menu text into GTK's underscore mnemonics, one character at a time. For
 * example, "Save && _Exit(&X)" becomes "Save & __Exit(_X)". A lone '&' as the last character is
 * copied unchanged.
 */
#include "uikit/gtk/menu_label.h"

namespace uikit::gtk {

std::string MnemonicLabel(const std::string& text) {
    std::string label;
    label.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            label += "__";
        } else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            label += '&';
            ++i;
        } else if (c == '&' && i + 1 < text.size()) {
            label += '_';
        } else {
            label += c;
        }
    }
    return label;
}

}  // namespace uikit::gtk
