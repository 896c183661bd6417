/*
 * Gathers two byte corpora from files already on the machine: headers walks /usr/include
 * recursively, while libraries scans one library folder without recursing and drops links,
 * non-lib*.so* names, files over 4 MB and repeated inodes. Both pass their paths to collect, which
 * sorts them and appends whole files until 4 MB is reached.
 */
#include "system_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kCorpusBytes = size_t{4} << 20;
constexpr uintmax_t kLargestLibrary = uintmax_t{4} << 20;

// An unreadable file appends no bytes but still counts in files.
void append(SystemCorpus &corpus, const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    corpus.bytes.insert(corpus.bytes.end(), std::istreambuf_iterator<char>(in),
                        std::istreambuf_iterator<char>());
    ++corpus.files;
}

SystemCorpus collect(const std::string &name, std::vector<fs::path> paths) {
    std::sort(paths.begin(), paths.end());
    SystemCorpus corpus{name, {}, 0};
    for (const fs::path &path : paths) {
        // Checked before each file, so the total can pass 4 MB by part of the last file: 3.9 MB
        // plus a 0.5 MB file gives 4.4 MB.
        if (corpus.bytes.size() >= kCorpusBytes) break;
        append(corpus, path);
    }
    return corpus;
}

SystemCorpus headers() {
    std::vector<fs::path> paths;
    std::error_code ec;
    for (fs::recursive_directory_iterator it("/usr/include", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) paths.push_back(it->path());
    return collect("headers", std::move(paths));
}

SystemCorpus libraries() {
    std::vector<fs::path> paths;
    std::set<std::pair<uintmax_t, uintmax_t>> seen; // hard links count once
    std::error_code ec;
    for (fs::directory_iterator it("/usr/lib/x86_64-linux-gnu", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        // rfind at 0 tests the prefix; ".so" may sit anywhere, so libz.so.1 passes.
        if (file.rfind("lib", 0) != 0 || file.find(".so") == std::string::npos) continue;
        if (it->file_size(ec) > kLargestLibrary) continue;
        paths.push_back(it->path());
    }
    // Sorting first keeps the lexically first path of each inode, the same one on every run.
    std::sort(paths.begin(), paths.end());
    std::vector<fs::path> distinct;
    for (const fs::path &path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        if (seen.insert({uintmax_t(st.st_dev), uintmax_t(st.st_ino)}).second)
            distinct.push_back(path);
    }
    return collect("libraries", std::move(distinct));
}

} // namespace

std::vector<SystemCorpus> loadSystemCorpora() {
    return {headers(), libraries()};
}
