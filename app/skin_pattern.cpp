#include "app/skin_pattern.h"

namespace app {

std::string FillSkinPattern(std::string_view pattern, std::string_view value) {
    std::string result;
    bool filled = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const bool escape = pattern[i] == '%' && i + 1 < pattern.size();
        if (escape && pattern[i + 1] == '%') {
            result += '%';
            ++i;
        } else if (escape && !filled && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')) {
            result += value;
            filled = true;
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

}  // namespace app
