// The settings-file record operations on any file: the installer's whole
// update (user record, then the product version) and single record writes.
// The file lives in a folder of its own, on a memory file system where there
// is one (/dev/shm), so that the update can stage its copy beside it.
#include "settings_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using vorn::setup::SettingsFile;

namespace {

// A folder for one input, removed with what it holds when the input is done.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string name = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        name += "/fuzz-settings-XXXXXX";
        if (!mkdtemp(name.data())) std::abort();
        path = name;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const Folder folder;
    const std::string path = (folder.path / "vornsetting.tvo").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data + 1), std::streamsize(size - 1));
    if (mode & 1) {
        auto result = vorn::setup::writeUserAndVersion(path, "Company", "a@b.c", "123", 0x01020304);
        if (result.openCode == SettingsFile::Ok && result.userCode == SettingsFile::Ok &&
            result.writeProductCode == SettingsFile::Ok) {
            // A successful update leaves a file that opens and holds a product
            // record.
            SettingsFile file;
            uint8_t product[SettingsFile::ProductRecordSize] = {};
            uint16_t length = 0;
            if (file.open(path) != SettingsFile::Ok ||
                file.readProductRecord(product, length) == SettingsFile::NotOpen)
                std::abort();
        }
        // No copy or other file may be left beside it.
        auto entries = std::filesystem::directory_iterator(folder.path);
        if (std::distance(entries, {}) != 1) std::abort();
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
    return 0;
}
