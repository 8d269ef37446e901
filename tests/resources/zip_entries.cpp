#include "zip_entries.h"

#include <zip.h>

std::optional<std::map<std::string, std::string>> read_zip_entries(std::span<const unsigned char> archive) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source) zip_source_free(source);
        return std::nullopt;
    }
    std::map<std::string, std::string> entries;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_file_t* file = zip_stat_index(zip, i, 0, &stat) == 0 ? zip_fopen_index(zip, i, 0) : nullptr;
        if (!file) {
            zip_discard(zip);
            return std::nullopt;
        }
        std::string bytes(stat.size, '\0');
        const zip_int64_t got = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (got != static_cast<zip_int64_t>(stat.size)) {
            zip_discard(zip);
            return std::nullopt;
        }
        entries.emplace(stat.name, std::move(bytes));
    }
    zip_discard(zip);
    return entries;
}
