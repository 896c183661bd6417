// The extraction session on real files, into a destination that already
// holds links and FIFOs named like the cabinet's entries: links to a victim
// file and to a victim folder outside, dangling links, FIFOs, and a link in
// place of an entry's folder. Whatever the cabinet, the victims must stay as
// they were and nothing may block; a violation aborts.
#include "extract_session.h"
#include "output_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The entry names, without writing anything: a filter that takes none.
std::vector<std::string> entryNames(const std::string &cabinet) {
    std::vector<std::string> names;
    ExtractOptions options;
    options.testOnly = true;
    options.filter = [&](const EntryInfo &entry) {
        if (names.size() < 16) names.push_back(entry.name);
        return false;
    };
    NullProgress progress;
    ExtractSession(options, progress).run(cabinet, "");
    return names;
}

// Whether a folder part of relative is already a planted link: planting
// below it would itself write outside.
bool underPlantedLink(const std::string &out, const std::string &relative) {
    std::error_code ec;
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        if (fs::is_symlink(fs::symlink_status(out + "/" + relative.substr(0, slash), ec)))
            return true;
    }
    return false;
}

void plant(const std::string &out, const std::string &outside,
           const std::vector<std::string> &names) {
    int i = 0;
    for (const std::string &entry : names) {
        std::string relative;
        if (!outputfiles::safeRelativeName(entry.c_str(), &relative)) continue;
        if (underPlantedLink(out, relative)) continue;
        const std::string at = out + "/" + relative;
        std::error_code ec;
        const size_t slash = relative.find('/');
        if (slash != std::string::npos && i % 2 == 0) {
            fs::create_symlink(outside + "/folder", out + "/" + relative.substr(0, slash), ec);
        } else {
            fs::create_directories(fs::path(at).parent_path(), ec);
            switch (i % 4) {
            case 0:
                fs::create_symlink(outside + "/victim", at, ec);
                break;
            case 1:
                ::mkfifo(at.c_str(), 0644);
                break;
            case 2:
                fs::create_symlink(outside + "/folder", at, ec);
                break;
            default:
                fs::create_symlink(outside + "/never", at, ec);
                break;
            }
        }
        ++i;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char pattern[] = "/tmp/vorn-fuzz-dest-XXXXXX";
    if (!::mkdtemp(pattern)) return 0;
    const std::string root = pattern, out = root + "/out", outside = root + "/outside";
    fs::create_directories(out);
    fs::create_directories(outside + "/folder");
    std::ofstream(outside + "/victim") << "victim";
    std::ofstream(outside + "/folder/kept") << "kept";
    const std::string cabinet = root + "/in.cab";
    std::ofstream(cabinet, std::ios::binary)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    plant(out, outside, entryNames(cabinet));

    ExtractOptions options;
    options.freeSpace = [](const std::string &) {
        return std::optional(vorn::FreeSpace{0, 64u << 20});
    };
    NullProgress progress;
    ExtractSession(options, progress).run(cabinet, out);

    size_t outsideEntries = 0;
    for (auto it = fs::recursive_directory_iterator(outside); it != fs::end(it); ++it)
        ++outsideEntries;
    if (slurp(outside + "/victim") != "victim" || slurp(outside + "/folder/kept") != "kept" ||
        outsideEntries != 3 || fs::exists(outside + "/never"))
        std::abort(); // written through a link
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
