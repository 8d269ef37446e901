#include "uikit/package.h"

#include <zip.h>

namespace uikit {

struct ResourcePackage::Archive {
    std::string bytes;  // kept alive for archives opened from memory
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

ResourcePackage::ResourcePackage(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}
ResourcePackage::~ResourcePackage() = default;

std::unique_ptr<ResourcePackage> ResourcePackage::OpenFile(const std::string& path) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip) return nullptr;
    auto archive = std::make_unique<Archive>();
    archive->zip = zip;
    return std::unique_ptr<ResourcePackage>(new ResourcePackage(std::move(archive)));
}

std::unique_ptr<ResourcePackage> ResourcePackage::OpenMemory(std::string_view bytes) {
    if (bytes.empty()) return nullptr;  // libzip would take it for a new, empty archive
    auto archive = std::make_unique<Archive>();
    archive->bytes.assign(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(archive->bytes.data(), archive->bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    archive->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive->zip) {
        zip_source_free(source);
        return nullptr;
    }
    return std::unique_ptr<ResourcePackage>(new ResourcePackage(std::move(archive)));
}

bool ResourcePackage::Contains(std::string_view entry) const {
    std::string name(entry);
    return zip_name_locate(archive_->zip, name.c_str(), 0) >= 0;
}

std::optional<std::string> ResourcePackage::Read(std::string_view entry) const {
    std::string name(entry);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive_->zip, name.c_str(), 0, &stat) != 0) return std::nullopt;
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxPackageEntryBytes) return std::nullopt;
    zip_file_t* file = zip_fopen(archive_->zip, name.c_str(), 0);
    if (!file) return std::nullopt;
    std::string data(static_cast<std::size_t>(stat.size), '\0');
    zip_int64_t total = 0;
    while (total < static_cast<zip_int64_t>(data.size())) {
        zip_int64_t n = zip_fread(file, data.data() + total, data.size() - total);
        if (n <= 0) break;
        total += n;
    }
    // A read past the end also checks the CRC of the whole entry.
    char extra;
    zip_int64_t tail = zip_fread(file, &extra, 1);
    zip_fclose(file);
    if (total != static_cast<zip_int64_t>(data.size()) || tail != 0) return std::nullopt;
    return data;
}

}  // namespace uikit
