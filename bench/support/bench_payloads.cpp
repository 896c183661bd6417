/*
 * Builds the byte payloads the decoder benchmarks measure and keeps each one for the life of the
 * process, keyed by kind and size. For text and code, filesBelow lists the regular files under a
 * system directory sorted by the bytes of their paths. concatenate then reads them in that order,
 * skipping repeats by device and inode and by content hash, until enough bytes are there, and cuts
 * the result to size. Random bytes come from a fixed-seed xorshift generator. benchPayloadBytes is
 * the entry point and chooses among the three builders.
 */
#include "bench_payloads.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The state must not be zero: from zero every shift leaves it zero, so the sequence would stay at
// zero.
uint64_t nextRandom(uint64_t &state) {
    // xorshift64*: fast, fixed sequence for a fixed seed.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    // The multiply scrambles only the returned value; the state carries just the shifted bits into
    // the next call.
    return state * 0x2545F4914F6CDD1Dull;
}

std::vector<uint8_t> readFile(const fs::path &path) {
    // A file that cannot be opened reads as empty, and concatenate then skips it.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Regular files below `root` (links not followed) that `wanted` accepts, in
// byte order of their paths.
std::vector<fs::path> filesBelow(const char *root,
                                 const std::function<bool(const fs::path &)> &wanted) {
    std::vector<fs::path> paths;
    // Errors are returned through the error code instead of being thrown. An error ends the walk
    // with the files found so far, and a missing root gives an empty list, which makes concatenate
    // throw.
    std::error_code ec;
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, ec),
         end;
         it != end; it.increment(ec)) {
        if (ec) break;
        // is_regular_file follows links, so the is_symlink test is what drops a link that points
        // to a regular file.
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && wanted(it->path()))
            paths.push_back(it->path());
    }
    // Directory iteration order depends on the filesystem; sorting gives the same file order on
    // every run.
    std::sort(paths.begin(), paths.end(),
              [](const fs::path &a, const fs::path &b) { return a.native() < b.native(); });
    return paths;
}

// The files' bytes, one after the other, each file once (by inode and by
// content), until `size` bytes are there.
std::vector<uint8_t> concatenate(const std::vector<fs::path> &paths, size_t size,
                                 const std::function<bool(const std::vector<uint8_t> &)> &accept) {
    // Device and inode pairs catch hard links; hashes of file bytes catch copies under other
    // names.
    std::set<std::pair<dev_t, ino_t>> inodes;
    std::set<size_t> contents;
    std::vector<uint8_t> out;
    out.reserve(size);
    for (const fs::path &path : paths) {
        // The last file taken may overshoot the size; the resize below cuts the excess.
        if (out.size() >= size) break;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !inodes.insert({info.st_dev, info.st_ino}).second)
            continue;
        std::vector<uint8_t> bytes = readFile(path);
        // An empty or rejected file adds nothing, but its inode stays recorded.
        if (bytes.empty() || !accept(bytes)) continue;
        const std::string_view view(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        if (!contents.insert(std::hash<std::string_view>{}(view)).second) continue;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // For example, if the files total 10 MB and size is 16 MB, this throws and nothing is cached.
    if (out.size() < size)
        throw std::runtime_error("too few files on this machine for a benchmark payload");
    out.resize(size);
    return out;
}

std::vector<uint8_t> makeText(size_t size) {
    return concatenate(filesBelow("/usr/include", [](const fs::path &) { return true; }), size,
                       [](const std::vector<uint8_t> &) { return true; });
}

std::vector<uint8_t> makeCode(size_t size) {
    const auto sharedLibrary = [](const fs::path &path) {
        // Any name containing ".so" matches, versioned names such as x.so.6 included.
        return path.filename().native().find(".so") != std::string::npos;
    };
    // Needs the four ELF magic bytes and more than four bytes, so a non-ELF file with ".so" in its
    // name is dropped.
    const auto elf = [](const std::vector<uint8_t> &bytes) {
        return bytes.size() > 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' &&
               bytes[3] == 'F';
    };
    return concatenate(filesBelow("/usr/lib/x86_64-linux-gnu", sharedLibrary), size, elf);
}

std::vector<uint8_t> makeRandom(size_t size) {
    std::vector<uint8_t> out(size);
    // A fixed, nonzero seed gives the same bytes on every run.
    uint64_t state = 0xD1B54A32D192ED03ull;
    for (auto &byte : out)
        byte = static_cast<uint8_t>(nextRandom(state) >> 56);
    return out;
}

} // namespace

const char *benchPayloadName(BenchPayload kind) {
    switch (kind) {
    case BenchPayload::Text:
        return "text";
    case BenchPayload::Code:
        return "code";
    case BenchPayload::Random:
        return "random";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

const std::vector<uint8_t> &benchPayloadBytes(BenchPayload kind, size_t size) {
    // Keyed by kind and size, so each size of a kind is built separately. Map nodes never move, so
    // a returned reference stays valid while later entries are added.
    static std::map<std::pair<int, size_t>, std::vector<uint8_t>> cache;
    auto key = std::make_pair(static_cast<int>(kind), size);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    std::vector<uint8_t> bytes;
    switch (kind) {
    case BenchPayload::Text:
        bytes = makeText(size);
        break;
    case BenchPayload::Code:
        bytes = makeCode(size);
        break;
    case BenchPayload::Random:
        bytes = makeRandom(size);
        break;
    }
    // If a builder throws, nothing is stored, and the next call tries again.
    return cache.emplace(key, std::move(bytes)).first->second;
}
