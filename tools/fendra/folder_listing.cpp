/*
 * Reads a cabinet's header, skips its reserve area and optional name strings, then walks each
 * folder's data block headers, summing counts and sizes into a FolderListing. FolderReader is
 * single-use: run and fail both move listing_ out. Every read is a pread at an offset checked
 * against the size fstat reported, so a truncated or inconsistent header ends in the corrupt
 * message. windowText separately turns a compression type into a window size for display.
 */
#include "folder_listing.h"

#include "cab_format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cabfmt;

namespace {

constexpr uint16_t kMethodMask = 0x000F;
constexpr uint16_t kMethodStored = 0, kMethodMszip = 1, kMethodQuantum = 2, kMethodLzx = 3;
// MSZIP always uses a 2^15-byte window, shown as 32 KB.
constexpr int kMszipWindowBits = 15;
// Field offsets in a folder entry and in a data block header.
constexpr uint32_t kFolderFirstBlock = 0, kFolderBlockCount = 4, kFolderType = 6;
constexpr uint32_t kBlockCompressed = 4, kBlockUncompressed = 6;

class FolderReader {
public:
    explicit FolderReader(const std::string &path) : path_(path) {}
    ~FolderReader() {
        if (fd_ >= 0) ::close(fd_);
    }

    FolderListing run() {
        // O_NONBLOCK keeps open from waiting on a FIFO; the regular-file check below then refuses
        // it.
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return fail(std::strerror(errno));
        if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
        fileSize_ = uint64_t(st.st_size);
        uint8_t header[kHeaderSize];
        // The whole header must lie in the file and start with the "MSCF" signature.
        if (!readAt(0, header, sizeof header) || std::memcmp(header, "MSCF", 4) != 0)
            return fail("not a cabinet (cabErrNotACabinet)");
        uint64_t at = kHeaderSize;
        const uint16_t flags = get16(header + kOffFlags);
        uint8_t folderReserve = 0;
        // With the reserve flag a size block follows: two bytes giving the header reserve length,
        // then the per-folder and per-block reserve sizes. The header reserve is skipped.
        if (flags & kFlagReserve) {
            uint8_t sizes[kReserveSizesSize];
            if (!readAt(at, sizes, sizeof sizes)) return corrupt();
            folderReserve = sizes[2];
            dataReserve_ = sizes[3];
            at += kReserveSizesSize + get16(sizes);
        }
        // Each of the previous and next flags adds two NUL-terminated strings to skip.
        const int names = ((flags & kFlagPrevious) ? 2 : 0) + ((flags & kFlagNext) ? 2 : 0);
        for (int i = 0; i < names; ++i)
            if (!skipName(&at)) return corrupt();
        const uint16_t count = get16(header + kOffFolderCount);
        for (uint16_t f = 0; f < count; ++f) {
            uint8_t entry[kFolderEntrySize];
            if (!readAt(at, entry, sizeof entry)) return corrupt();
            // Each folder entry is followed by the folder reserve bytes.
            at += kFolderEntrySize + folderReserve;
            FolderSummary folder;
            folder.compressionType = get16(entry + kFolderType);
            if (!sumBlocks(get32(entry + kFolderFirstBlock), get16(entry + kFolderBlockCount),
                           &folder))
                return corrupt();
            listing_.folders.push_back(folder);
        }
        listing_.ok = true;
        return std::move(listing_);
    }

private:
    FolderListing fail(const std::string &why) {
        listing_.ok = false;
        listing_.message = path_ + ": " + why;
        return std::move(listing_);
    }
    FolderListing corrupt() { return fail("cabErrCorruptCabinet (the cabinet is corrupt)"); }

    // Fails when the range runs past the end of the file or pread returns fewer bytes.
    bool readAt(uint64_t offset, uint8_t *buffer, size_t size) const {
        return offset + size <= fileSize_ &&
               ::pread(fd_, buffer, size, off_t(offset)) == ssize_t(size);
    }

    // Reads up to kMaxName+1 bytes, fewer near the end of the file, and needs a NUL among them. A
    // 5-byte name at offset 100 moves *at to 106.
    bool skipName(uint64_t *at) const {
        uint8_t name[kMaxName + 1];
        const size_t size =
            size_t(std::min<uint64_t>(sizeof name, fileSize_ - std::min(*at, fileSize_)));
        if (size == 0 || ::pread(fd_, name, size, off_t(*at)) != ssize_t(size)) return false;
        const void *end = std::memchr(name, 0, size);
        if (!end) return false;
        *at += uint64_t(static_cast<const uint8_t *>(end) - name) + 1;
        return true;
    }

    // Walks the folder's block headers. Blocks of different folders never
    // share bytes, so more headers in all than the file has room for means
    // entries that overlap: the walk stops there rather than run for ever.
    bool sumBlocks(uint64_t at, uint16_t blocks, FolderSummary *folder) {
        // Each block header is followed by the data reserve, then the block's compressed bytes.
        const uint32_t headerSize = kBlockHeaderSize + dataReserve_;
        for (uint16_t b = 0; b < blocks; ++b) {
            // headersRead_ counts across all folders: were headerSize 10 in an 8000-byte file, at
            // most 800 headers would pass.
            if (++headersRead_ > fileSize_ / headerSize) return false;
            uint8_t header[kBlockHeaderSize];
            if (!readAt(at, header, sizeof header)) return false;
            const uint16_t compressed = get16(header + kBlockCompressed);
            const uint16_t uncompressed = get16(header + kBlockUncompressed);
            // The next header follows this block's data; a block ending past the file is corrupt.
            at += headerSize + compressed;
            if (at > fileSize_) return false;
            ++folder->blocks;
            folder->compressed += compressed;
            folder->uncompressed += uncompressed;
            // Overwritten for each block, so the flag reflects the folder's final block in this
            // cabinet.
            folder->continuesInNext = uncompressed == 0;
        }
        return true;
    }

    const std::string path_;
    int fd_ = -1;
    uint64_t fileSize_ = 0;
    uint8_t dataReserve_ = 0;
    uint64_t headersRead_ = 0;
    FolderListing listing_;
};

} // namespace

FolderListing listFolders(const std::string &cabinetPath) {
    return FolderReader(cabinetPath).run();
}

// MSZIP has a fixed window, while Quantum and LZX keep the exponent in bits 8–12: LZX type 0x1503
// holds 21 and shows "2 MB", and 15 bits show "32 KB".
std::string windowText(uint16_t type) {
    int bits = 0;
    switch (type & kMethodMask) {
    case kMethodMszip:
        bits = kMszipWindowBits;
        break;
    case kMethodQuantum:
    case kMethodLzx:
        bits = (type >> 8) & 0x1F;
        break;
    case kMethodStored:
    default:
        return "-";
    }
    // Exponents outside 10..30 show "-", which also keeps both shifts in range.
    if (bits < 10 || bits > 30) return "-";
    return bits >= 20 ? std::to_string(1 << (bits - 20)) + " MB"
                      : std::to_string(1 << (bits - 10)) + " KB";
}
