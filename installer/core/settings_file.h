#pragma once
// The product's settings file "vornsetting.tvo": a signature, a format version, a
// record count and typed records (16-bit type, 16-bit length, data), all little-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::setup {

class SettingsFile {
public:
    static constexpr uint32_t Ok = 0;
    static constexpr uint32_t NotOpen = 0xD202;
    static constexpr uint32_t BadSignatureOrData = 0xD203;
    static constexpr uint32_t BadFormatVersion = 0xD204;
    static constexpr uint32_t NoProductRecord = 0xD206;
    static constexpr uint32_t ProductRecordTooLong = 0xD209;

    static constexpr uint16_t ProductRecordType = 0;
    static constexpr uint16_t UserRecordType = 6;
    static constexpr uint16_t ProductRecordSize = 232;
    static constexpr uint16_t UserRecordSize = 1750;
    static constexpr size_t ProductVersionOffset = 52;

    SettingsFile() = default;
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;
    ~SettingsFile();

    // Opens an existing file for reading and writing; errno on an open failure.
    uint32_t open(const std::string &path);
    // Reads the first record of type 0 into `buffer` (232 bytes) and its length.
    uint32_t readProductRecord(uint8_t *buffer, uint16_t &length);
    // Replaces the first record of `type`, or appends one when there is none.
    uint32_t writeRecord(const uint8_t *data, uint16_t length, uint16_t type);
    // Closes the file; Ok, or the errno of a close that failed (a write the system
    // could not complete, reported only now).
    uint32_t close();
    bool isOpen() const { return fd_ >= 0; }

private:
    bool readAt(uint64_t offset, void *data, size_t size) const;
    bool writeAt(uint64_t offset, const void *data, size_t size) const;
    bool readCount(uint32_t &count) const;

    int fd_ = -1;
    uint64_t size_ = 0;
};

// The user record: company at 0, e-mail at 250, telephone at 500, each a
// zero-terminated narrow text of at most 200 bytes with its terminator.
std::vector<uint8_t> makeUserRecord(const std::string &company, const std::string &email,
                                    const std::string &telephone);

// Writes the user record and the product version; codes of each operation in `codes`
// (open, user record, read product, write product). Returns false when the file could
// not be opened.
struct SettingsWriteResult {
    uint32_t openCode = 0;
    uint32_t userCode = 0;
    uint32_t readProductCode = 0;
    uint32_t writeProductCode = 0;
};
SettingsWriteResult writeUserAndVersion(const std::string &path, const std::string &company,
                                        const std::string &email, const std::string &telephone,
                                        uint32_t version);

} // namespace vorn::setup
