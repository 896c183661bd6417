// A fresh folder under TMPDIR for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// Owns one folder made by mkdtemp; copying is deleted so that only one destructor removes it.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so pattern must be a writable buffer; on failure
        // the constructor throws.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // Cleanup errors are reported into ec and ignored, so a folder that cannot be fully
        // removed does not fail the test here.
        std::error_code ec;
        // Read-only files and folders must be writable again to be removed.
        for (auto &entry : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Joins a name under the folder as a string, as in dir / ".stdout".
    std::string operator/(const std::string &name) const { return (path_ / name).string(); }

    // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
    static std::vector<uint8_t> read(const std::string &file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::string &file, const std::vector<uint8_t> &bytes) {
        // trunc drops any earlier content, so the file holds exactly these bytes.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    std::filesystem::path path_;
};
