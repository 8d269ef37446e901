// Read-only access to the skin package: a flat zip archive of layouts and images.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace uikit {

class ResourcePackage {
public:
    ~ResourcePackage();
    ResourcePackage(const ResourcePackage&) = delete;
    ResourcePackage& operator=(const ResourcePackage&) = delete;

    // Opens an archive file or an archive held in memory (the bytes are copied). Returns null
    // when the data is not a readable zip archive, or the file is not a regular file. A file is
    // kept open and read an entry at a time.
    static std::unique_ptr<ResourcePackage> OpenFile(const std::string& path);
    static std::unique_ptr<ResourcePackage> OpenMemory(std::string_view bytes);

    // The whole entry, or nullopt when it is missing or damaged (bad checksum, bad data).
    std::optional<std::string> Read(std::string_view entry) const;
    bool Contains(std::string_view entry) const;

private:
    struct Archive;
    explicit ResourcePackage(std::unique_ptr<Archive> archive);
    // Null when the archive's directory cannot be read.
    static std::unique_ptr<ResourcePackage> Indexed(std::unique_ptr<Archive> archive);
    std::unique_ptr<Archive> archive_;
};

// Entries larger than this are refused, so a damaged size field cannot exhaust memory.
inline constexpr std::size_t kMaxPackageEntryBytes = 64u << 20;

}  // namespace uikit
