// Build step: packs files into a flat zip archive, entries named by their base names.
// A directory argument adds every regular file inside it, in name order.
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fixed entry times keep the archive identical from build to build.
constexpr time_t kEntryTime = 1313452800;  // 2011-08-16

// Inputs start at argv[2]. A file is taken as given. A directory adds only its own regular files,
// without descending into subdirectories, so the arguments keep their order.
std::vector<fs::path> expand_inputs(int argc, char** argv) {
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i) {
        const fs::path input = argv[i];
        if (!fs::is_directory(input)) {
            files.push_back(input);
            continue;
        }
        std::vector<fs::path> inside;
        for (const auto& entry : fs::directory_iterator(input)) {
            if (entry.is_regular_file()) inside.push_back(entry.path());
        }
        // Directory iteration order is unspecified, so sorting by path keeps the entry order
        // stable.
        std::sort(inside.begin(), inside.end());
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

// Adds the file under its base name only, so two inputs with the same base name make zip_file_add
// fail, since no overwrite flag is passed.
bool add_file(zip_t* archive, const fs::path& file) {
    zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
    if (!source) return false;
    const zip_int64_t index =
        zip_file_add(archive, file.filename().c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that was not added still belongs to the caller and is freed here; after a
        // successful add the archive owns it.
        zip_source_free(source);
        return false;
    }
    return zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kEntryTime, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.zip FILE_OR_DIR...\n", argv[0]);
        return 2;
    }
    int error = 0;
    // ZIP_TRUNCATE drops the entries of an existing archive, so files removed from the inputs do
    // not linger.
    zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const fs::path& file : expand_inputs(argc, argv)) {
        if (!add_file(archive, file)) {
            std::fprintf(stderr, "cannot add %s: %s\n", file.c_str(), zip_strerror(archive));
            // Discarding writes nothing, so a failed run never leaves a partial archive.
            zip_discard(archive);
            return 1;
        }
    }
    // The file contents are read and the archive is written only here, so a source that fails to
    // read also shows up as an error here.
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
