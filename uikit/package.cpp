#include "uikit/package.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>

#include "base/regular_file.h"

namespace uikit {
namespace {

// The zip records the package needs: the end record, the central directory's entries and the
// local headers in front of the data.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxCommentBytes = 0xffff;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kEncryptedFlag = 1;

// Little-endian fields of a record; reads past the end give 0, which no record accepts.
class Record {
public:
    Record(std::string_view bytes, std::size_t offset)
        : bytes_(offset <= bytes.size() ? bytes.substr(offset) : std::string_view{}) {}
    bool Fits(std::size_t size) const { return bytes_.size() >= size; }
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(Byte(at) | Byte(at + 1) << 8); }
    std::uint32_t U32(std::size_t at) const { return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16; }
    std::string_view Text(std::size_t at, std::size_t size) const {
        return at <= bytes_.size() ? bytes_.substr(at, size) : std::string_view{};
    }

private:
    std::uint32_t Byte(std::size_t at) const {
        return at < bytes_.size() ? static_cast<unsigned char>(bytes_[at]) : 0u;
    }
    std::string_view bytes_;
};

struct Entry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t local_offset = 0;
};

std::optional<std::size_t> FindEnd(std::string_view bytes) {
    if (bytes.size() < kEndSize) return std::nullopt;
    const std::size_t lowest = bytes.size() - kEndSize > kMaxCommentBytes ? bytes.size() - kEndSize - kMaxCommentBytes : 0;
    for (std::size_t at = bytes.size() - kEndSize + 1; at-- > lowest;)
        if (Record(bytes, at).U32(0) == kEndSignature) return at;
    return std::nullopt;
}

std::optional<std::string> Inflate(std::string_view packed, std::size_t size) {
    std::string data(size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(data.data());
    stream.avail_out = static_cast<uInt>(data.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return data;
}

// Where the archive's bytes come from: a copy in memory, or the file itself, read a piece at a
// time so that only the directory and the entries asked for are ever held.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t Size() const = 0;
    // The bytes from offset on, fewer at the end; none past it or on a read error.
    virtual std::string ReadAt(std::uint64_t offset, std::size_t size) const = 0;
};

class MemorySource : public Source {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::string ReadAt(std::uint64_t offset, std::size_t size) const override {
        return offset <= bytes_.size() ? bytes_.substr(offset, size) : std::string{};
    }

private:
    std::string bytes_;
};

class FileSource : public Source {
public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { close(fd_); }
    std::uint64_t Size() const override { return size_; }
    std::string ReadAt(std::uint64_t offset, std::size_t size) const override {
        if (offset >= size_) return {};
        std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset)), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return {};
            done += static_cast<std::size_t>(n);
        }
        return bytes;
    }

private:
    int fd_;
    std::uint64_t size_;
};

}  // namespace

struct ResourcePackage::Archive {
    explicit Archive(std::unique_ptr<Source> from) : source(std::move(from)) {}
    std::unique_ptr<Source> source;
    std::map<std::string, Entry, std::less<>> entries;

    // Reads the central directory; false when the bytes are not a zip archive.
    bool Index() {
        const std::uint64_t size = source->Size();
        const std::uint64_t tail_at = size > kEndSize + kMaxCommentBytes ? size - kEndSize - kMaxCommentBytes : 0;
        const std::string tail = source->ReadAt(tail_at, kEndSize + kMaxCommentBytes);
        const auto end_in_tail = FindEnd(tail);
        if (!end_in_tail) return false;
        const Record end(tail, *end_in_tail);
        const std::uint64_t end_at = tail_at + *end_in_tail;
        const std::uint64_t directory_at = end.U32(16);
        const std::size_t directory_size = end.U32(12);
        const std::size_t count = end.U16(10);
        if (directory_at > end_at || directory_size > end_at - directory_at ||
            directory_size > kMaxPackageEntryBytes)
            return false;
        const std::string directory = source->ReadAt(directory_at, directory_size);
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Record central(directory, at);
            if (!central.Fits(kCentralSize) || central.U32(0) != kCentralSignature) return false;
            const std::size_t name_size = central.U16(28);
            const std::size_t record_size = kCentralSize + name_size + central.U16(30) + central.U16(32);
            if (!central.Fits(record_size)) return false;
            Entry entry{central.U16(8), central.U16(10), central.U32(16), central.U32(20), central.U32(24), central.U32(42)};
            entries.emplace(std::string(central.Text(kCentralSize, name_size)), entry);
            at += record_size;
        }
        return true;
    }

    std::optional<std::string> Read(const Entry& entry) const {
        // Deflate may grow data that does not compress, but never to twice its size.
        if ((entry.flags & kEncryptedFlag) || entry.size > kMaxPackageEntryBytes ||
            entry.packed_size > 2 * kMaxPackageEntryBytes)
            return std::nullopt;
        const std::string header = source->ReadAt(entry.local_offset, kLocalSize);
        const Record local(header, 0);
        if (!local.Fits(kLocalSize) || local.U32(0) != kLocalSignature) return std::nullopt;
        const std::uint64_t data_at = std::uint64_t{entry.local_offset} + kLocalSize + local.U16(26) + local.U16(28);
        const std::string packed = source->ReadAt(data_at, entry.packed_size);
        if (packed.size() != entry.packed_size) return std::nullopt;
        std::optional<std::string> data;
        if (entry.method == kStored && entry.packed_size == entry.size) data = packed;
        if (entry.method == kDeflated) data = Inflate(packed, entry.size);
        if (!data) return std::nullopt;
        const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(data->data()), static_cast<uInt>(data->size()));
        if (crc != entry.crc) return std::nullopt;
        return data;
    }
};

ResourcePackage::ResourcePackage(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}
ResourcePackage::~ResourcePackage() = default;

std::unique_ptr<ResourcePackage> ResourcePackage::Indexed(std::unique_ptr<Archive> archive) {
    if (!archive->Index()) return nullptr;
    return std::unique_ptr<ResourcePackage>(new ResourcePackage(std::move(archive)));
}

std::unique_ptr<ResourcePackage> ResourcePackage::OpenFile(const std::string& path) {
    std::string why;
    const int fd = base::OpenRegularFile(path, O_RDONLY, 0, &why);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return nullptr;
    }
    return Indexed(std::make_unique<Archive>(std::make_unique<FileSource>(fd, static_cast<std::uint64_t>(info.st_size))));
}

std::unique_ptr<ResourcePackage> ResourcePackage::OpenMemory(std::string_view bytes) {
    return Indexed(std::make_unique<Archive>(std::make_unique<MemorySource>(bytes)));
}

bool ResourcePackage::Contains(std::string_view entry) const { return archive_->entries.contains(entry); }

std::optional<std::string> ResourcePackage::Read(std::string_view entry) const {
    const auto found = archive_->entries.find(entry);
    if (found == archive_->entries.end()) return std::nullopt;
    return archive_->Read(found->second);
}

}  // namespace uikit
