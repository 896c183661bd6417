// The settings-file record operations on any file: the installer's whole
// update (user record, then the product version) and single record writes.
// The file lives in memory (memfd) and is reached by its /proc path.
#include "settings_file.h"

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using vorn::setup::SettingsFile;

namespace {

std::string memoryFile(const uint8_t *data, size_t size, int &fd) {
    fd = memfd_create("settings", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (size && write(fd, data, size) != ssize_t(size)) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    int fd = -1;
    const std::string path = memoryFile(data + 1, size - 1, fd);
    if (mode & 1) {
        auto result = vorn::setup::writeUserAndVersion(path, "Company", "a@b.c", "123", 0x01020304);
        if (result.openCode == SettingsFile::Ok && result.userCode == SettingsFile::Ok &&
            result.writeProductCode == SettingsFile::Ok) {
            // The version just written must read back.
            SettingsFile file;
            uint8_t product[SettingsFile::ProductRecordSize] = {};
            uint16_t length = 0;
            if (file.open(path) != SettingsFile::Ok ||
                file.readProductRecord(product, length) != SettingsFile::Ok ||
                length != SettingsFile::ProductRecordSize ||
                product[SettingsFile::ProductVersionOffset] != 0x04)
                std::abort();
        }
    } else {
        SettingsFile file;
        if (file.open(path) == SettingsFile::Ok) {
            uint8_t product[SettingsFile::ProductRecordSize];
            uint16_t length = 0;
            file.readProductRecord(product, length);
            // A record of the type and length the flag byte names.
            const uint8_t record[300] = {1, 2, 3};
            file.writeRecord(record, uint16_t((mode >> 1) * 4 % 300), uint16_t((mode >> 6) * 3));
            file.readProductRecord(product, length);
        }
    }
    close(fd);
    return 0;
}
