#include "settings_file.h"

#include "common/little_endian.h"
#include "common/write_all.h"
#include "platform/file_helpers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::setup {
namespace {

constexpr uint8_t kSignature[4] = {0x02, 0x6F, 0x76, 0x74};
constexpr uint64_t kCountOffset = 8;
constexpr uint64_t kFirstRecord = 12;

using vorn::le::get16;
using vorn::le::get32;
using vorn::le::put16;
using vorn::le::put32;

} // namespace

SettingsFile::~SettingsFile() {
    close();
}

uint32_t SettingsFile::close() {
    if (fd_ < 0) return Ok;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? Ok : static_cast<uint32_t>(errno);
}

bool SettingsFile::readAt(uint64_t offset, void *data, size_t size) const {
    auto *out = static_cast<uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SettingsFile::writeAt(uint64_t offset, const void *data, size_t size) const {
    return io::writeAllAt(fd_, data, size, static_cast<off_t>(offset)) == size;
}

bool SettingsFile::readCount(uint32_t &count) const {
    uint8_t raw[4];
    if (!readAt(kCountOffset, raw, 4)) return false;
    count = get32(raw);
    return true;
}

uint32_t SettingsFile::open(const std::string &path) {
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return static_cast<uint32_t>(errno);
    fd_ = fd;
    uint8_t head[8];
    if (!readAt(0, head, 8) || std::memcmp(head, kSignature, 4) != 0) {
        close();
        return BadSignatureOrData;
    }
    if (get32(head + 4) != 1) {
        close();
        return BadFormatVersion;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const auto code = static_cast<uint32_t>(errno);
        close();
        return code;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    return Ok;
}

uint32_t SettingsFile::readProductRecord(uint8_t *buffer, uint16_t &length) {
    if (fd_ < 0) return NotOpen;
    uint32_t count = 0;
    if (!readCount(count)) return NoProductRecord;
    uint64_t pos = kFirstRecord;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t header[4];
        if (!readAt(pos, header, 4)) return NoProductRecord;
        const uint16_t type = get16(header);
        const uint16_t len = get16(header + 2);
        if (type == ProductRecordType) {
            if (len > ProductRecordSize) return ProductRecordTooLong;
            if (!readAt(pos + 4, buffer, len)) return BadSignatureOrData;
            length = len;
            return Ok;
        }
        pos += 4u + len;
    }
    return NoProductRecord;
}

uint32_t SettingsFile::writeRecord(const uint8_t *data, uint16_t length, uint16_t type) {
    if (fd_ < 0) return NotOpen;
    uint32_t count = 0;
    if (!readCount(count)) return BadSignatureOrData;
    uint64_t pos = kFirstRecord;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t header[4];
        if (!readAt(pos, header, 4)) return BadSignatureOrData;
        const uint16_t oldLength = get16(header + 2);
        if (get16(header) != type) {
            pos += 4u + oldLength;
            continue;
        }
        const uint64_t oldEnd = pos + 4 + oldLength;
        uint8_t newLength[2];
        put16(newLength, length);
        if (oldLength == length || oldEnd >= size_) {
            // Same size, or nothing follows the record: rewrite it where it is. The
            // end test is on bytes, not on the count, so trailing bytes are never cut.
            if (!writeAt(pos + 2, newLength, 2) || !writeAt(pos + 4, data, length))
                return static_cast<uint32_t>(errno);
            if (oldLength != length) {
                size_ = pos + 4 + length;
                if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0)
                    return static_cast<uint32_t>(errno);
            }
            return Ok;
        }
        // A record in the middle changes its length: the bytes after it move.
        std::vector<uint8_t> tail(size_ - oldEnd);
        if (!readAt(oldEnd, tail.data(), tail.size())) return BadSignatureOrData;
        if (!writeAt(pos + 2, newLength, 2) || !writeAt(pos + 4, data, length) ||
            !writeAt(pos + 4 + length, tail.data(), tail.size()))
            return static_cast<uint32_t>(errno);
        size_ = pos + 4 + length + tail.size();
        if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) return static_cast<uint32_t>(errno);
        return Ok;
    }
    // Records that claim to run past the end of the file: the file is damaged,
    // and a record appended to it could never be found again.
    if (pos > size_) return BadSignatureOrData;
    uint8_t header[4];
    put16(header, type);
    put16(header + 2, length);
    if (!writeAt(size_, header, 4) || !writeAt(size_ + 4, data, length))
        return static_cast<uint32_t>(errno);
    size_ += 4u + length;
    uint8_t newCount[4];
    put32(newCount, count + 1);
    if (!writeAt(kCountOffset, newCount, 4)) return static_cast<uint32_t>(errno);
    return Ok;
}

std::vector<uint8_t> makeUserRecord(const std::string &company, const std::string &email,
                                    const std::string &telephone) {
    std::vector<uint8_t> record(SettingsFile::UserRecordSize, 0);
    const std::string *texts[] = {&company, &email, &telephone};
    for (size_t i = 0; i < 3; ++i) {
        // At most 199 bytes, so that the terminator fits in the 200-byte slot.
        const size_t n = std::min<size_t>(texts[i]->size(), 199);
        std::memcpy(record.data() + 250 * i, texts[i]->data(), n);
    }
    return record;
}

namespace {

enum class Staging { Staged, InPlace, Failed };

// Copies the file at path to a new file beside it with the same owner and
// permissions, so that an update can be made on the copy and moved over the
// original only when complete. InPlace when there is no file to copy or no copy
// can be made there (the update then works on the file itself, as before); that
// includes a file owned by someone else, which a copy would take over, since
// only root may give a file away. Failed with errno in code when the copy could
// not be completed (a full disk).
Staging stageCopy(const std::string &path, std::string &temp, uint32_t &code) {
    const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return Staging::InPlace;
    struct stat st {};
    if (::fstat(source, &st) != 0) {
        ::close(source);
        return Staging::InPlace;
    }
    const platform::BesideCopy copy = platform::copyBeside(source, st, path, {true, false});
    ::close(source);
    if (!copy.created) return Staging::InPlace;
    if (copy.error) {
        code = static_cast<uint32_t>(copy.error);
        return Staging::Failed;
    }
    temp = copy.name;
    return Staging::Staged;
}

// Makes the staged copy the file: flushed to disk, then renamed over it.
uint32_t commitCopy(const std::string &temp, const std::string &path) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (synced && ::rename(temp.c_str(), path.c_str()) == 0) return SettingsFile::Ok;
    const auto code = static_cast<uint32_t>(errno ? errno : EIO);
    ::unlink(temp.c_str());
    return code;
}

} // namespace

SettingsWriteResult writeUserAndVersion(const std::string &path, const std::string &company,
                                        const std::string &email, const std::string &telephone,
                                        uint32_t version) {
    SettingsWriteResult result;
    // The update works on a copy that replaces the file only when every write
    // succeeded, so that a full disk or a crash part-way leaves the previous
    // file whole.
    std::string temp;
    uint32_t stageCode = 0;
    const Staging staging = stageCopy(path, temp, stageCode);
    if (staging == Staging::Failed) {
        result.openCode = stageCode;
        result.userCode = result.readProductCode = result.writeProductCode = SettingsFile::NotOpen;
        return result;
    }
    const std::string &target = staging == Staging::Staged ? temp : path;
    SettingsFile file;
    result.openCode = file.open(target);
    const std::vector<uint8_t> user = makeUserRecord(company, email, telephone);
    result.userCode =
        file.writeRecord(user.data(), SettingsFile::UserRecordSize, SettingsFile::UserRecordType);
    uint8_t product[SettingsFile::ProductRecordSize] = {};
    uint16_t length = 0;
    result.readProductCode = file.readProductRecord(product, length);
    put32(product + SettingsFile::ProductVersionOffset, version);
    result.writeProductCode =
        file.writeRecord(product, SettingsFile::ProductRecordSize, SettingsFile::ProductRecordType);
    if (const uint32_t closed = file.close();
        closed != SettingsFile::Ok && result.writeProductCode == SettingsFile::Ok)
        result.writeProductCode = closed;
    if (staging == Staging::Staged) {
        if (result.openCode == SettingsFile::Ok && result.userCode == SettingsFile::Ok &&
            result.writeProductCode == SettingsFile::Ok)
            result.writeProductCode = commitCopy(temp, path);
        else
            ::unlink(temp.c_str());
    }
    return result;
}

} // namespace vorn::setup
