// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include "platform/text_encoding.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vorn::platform::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorn-plat-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    // The folder, ending with '/', or a name inside it.
    std::string path(const std::string &name = {}) const { return path_.string() + "/" + name; }
    std::u16string wide(const std::string &name = {}) const { return utf8ToUtf16(path(name)); }

    void write(const std::string &name, const std::string &bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string &name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};

// UTF-8 text → UTF-16LE file bytes with the FF FE mark.
inline std::string utf16leFile(const std::string &utf8) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : utf8ToUtf16(utf8)) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

} // namespace vorn::platform::test
