/*
 * Makes the folder an absolute path and passes it to OpenUri; an empty folder or a failed
 * conversion gives "" and OpenFolder returns false without opening anything.
 */
#include "platform/open_folder.h"

#include <filesystem>

#include "platform/shell.h"

namespace platform {

std::string AbsoluteFolder(const std::string& folder) {
    if (folder.empty()) return folder;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? std::string() : absolute.string();
}

bool OpenFolder(const std::string& folder) {
    const std::string path = AbsoluteFolder(folder);
    return !path.empty() && OpenUri(path);
}

}  // namespace platform
