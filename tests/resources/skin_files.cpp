#include "skin_files.h"

#include <gtest/gtest.h>

#include <memory>

#include "resources/carried_files.h"
#include "zip_entries.h"

const std::map<std::string, std::string>& skin_entries() {
    static const auto entries = read_zip_entries(resources::skin_package());
    static const std::map<std::string, std::string> none;
    EXPECT_TRUE(entries.has_value()) << "the skin package is not a readable zip";
    return entries ? *entries : none;
}

const layout::Element& skin_layout(const std::string& entry) {
    static std::map<std::string, std::unique_ptr<layout::Element>> parsed;
    auto& root = parsed[entry];
    if (!root) {
        const auto found = skin_entries().find(entry);
        if (found != skin_entries().end()) root = layout::parse(found->second);
        if (!root) {
            ADD_FAILURE() << entry << " is missing or not well formed";
            root = std::make_unique<layout::Element>();
        }
    }
    return *root;
}
