// `fendra create`'s source walk and the single files that `fendra create` and
// `regedit -e` write, against a hostile folder. The input builds a tree of
// folders, files, links to a secret outside, FIFOs, and chooses what stands
// at the output names (a link to a victim, a FIFO, a folder, a read-only or
// an ordinary old file); while the files are read, a folder of the tree may
// be swapped for a link to the outside. Whatever the input:
// - no cabinet holds the secret's bytes (links are never followed without -L);
// - nothing outside changes, and what stood at an output name that was not a
//   writable regular file is still there, unchanged;
// - an old output is either whole as before or the complete new one;
// - nothing blocks (a FIFO opened would hang the run into libFuzzer's timeout).
// A violation aborts.
#include "cabinet_create.h"
#include "common/replacing_file.h"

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

const std::string kSecret = "SECRET-BYTES-FROM-OUTSIDE";
const std::string kOld = "the previous output, whole";

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the fuzz input a byte at a time; zeros once it is used up.
class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    bool more() const { return at_ < size_; }

private:
    const uint8_t *data_;
    size_t size_, at_ = 0;
};

// What the input puts at an output's name before the tool writes it.
enum class AtName { Nothing, OldFile, ReadOnlyFile, LinkToVictim, Fifo, Folder, Count };

struct Scene {
    std::string root, src, outside, work;
    std::vector<std::string> folders{""}; // below src, the tree's folders
    std::string swapFolder;               // swapped for a link while reading
};

void buildTree(Input &in, Scene &s) {
    static const char *names[] = {"a", "b", "c", "d"};
    for (int steps = 0; in.more() && steps < 24; ++steps) {
        const uint8_t op = in.next();
        const std::string &parent = s.folders[in.next() % s.folders.size()];
        const std::string name = (parent.empty() ? "" : parent + "/") + names[op >> 6];
        const std::string path = s.src + "/" + name;
        std::error_code ec;
        // Each name is made once: a file written over an earlier link would
        // be the fuzzer itself writing through it.
        if (op % 6 != 5 && fs::exists(fs::symlink_status(path, ec))) continue;
        switch (op % 6) {
        case 0:
            if (fs::create_directory(path, ec)) s.folders.push_back(name);
            break;
        case 1:
            std::ofstream(path) << std::string(in.next(), 'x');
            break;
        case 2:
            fs::create_symlink(s.outside + "/secret", path, ec);
            break;
        case 3:
            fs::create_symlink(s.outside, path, ec);
            break;
        case 4:
            ::mkfifo(path.c_str(), 0644);
            break;
        default:
            if (!parent.empty()) s.swapFolder = parent;
            break;
        }
    }
}

void plantAt(const std::string &path, AtName what, const std::string &victim) {
    std::error_code ec;
    switch (what) {
    case AtName::OldFile:
    case AtName::ReadOnlyFile:
        std::ofstream(path) << kOld;
        if (what == AtName::ReadOnlyFile) ::chmod(path.c_str(), 0444);
        break;
    case AtName::LinkToVictim:
        fs::create_symlink(victim, path, ec);
        break;
    case AtName::Fifo:
        ::mkfifo(path.c_str(), 0644);
        break;
    case AtName::Folder:
        fs::create_directory(path, ec);
        break;
    default:
        break;
    }
}

// What may be at the name after a run that wrote `written` (empty: failed).
void checkAt(const std::string &path, AtName what, const std::string &written) {
    const fs::file_status st = fs::symlink_status(path);
    switch (what) {
    case AtName::LinkToVictim:
        if (!fs::is_symlink(st)) std::abort();
        return;
    case AtName::Fifo:
        if (!fs::is_fifo(st)) std::abort();
        return;
    case AtName::Folder:
        if (!fs::is_directory(st)) std::abort();
        return;
    case AtName::ReadOnlyFile:
        if (slurp(path) != kOld) std::abort();
        return;
    case AtName::OldFile:
        if (slurp(path) != kOld && (written.empty() || slurp(path) != written)) std::abort();
        return;
    default:
        if (!written.empty() && slurp(path) != written) std::abort();
        return;
    }
}

// Swaps a folder of the tree for a link to the outside when the first file
// is read: after the walk, before any read.
class Swapper : public NullProgress {
public:
    explicit Swapper(const Scene &s) : s_(s) {}
    void setStatus(const std::string &) override {
        if (done_ || s_.swapFolder.empty()) return;
        done_ = true;
        std::error_code ec;
        const std::string folder = s_.src + "/" + s_.swapFolder;
        fs::rename(folder, s_.root + "/moved", ec);
        fs::create_symlink(s_.outside, folder, ec);
    }

private:
    const Scene &s_;
    bool done_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char pattern[] = "/tmp/vorn-fuzz-create-XXXXXX";
    if (!::mkdtemp(pattern)) return 0;
    Scene s;
    s.root = pattern;
    s.src = s.root + "/src";
    s.outside = s.root + "/outside";
    s.work = s.root + "/work";
    for (const std::string &folder : {s.src, s.outside, s.work})
        fs::create_directories(folder);
    std::ofstream(s.outside + "/secret") << kSecret;
    std::ofstream(s.outside + "/victim") << "victim";

    Input in(data, size);
    const auto cabinetAt = AtName(in.next() % uint8_t(AtName::Count));
    const auto exportAt = AtName(in.next() % uint8_t(AtName::Count));
    buildTree(in, s);
    const std::string cabinet = s.work + "/out.cab", exported = s.work + "/all.reg";
    plantAt(cabinet, cabinetAt, s.outside + "/victim");
    plantAt(exported, exportAt, s.outside + "/victim");

    CreateOptions options;
    options.cabinet = cabinet;
    options.paths = {s.src};
    options.compressionType = 0; // stored: the secret would show as it is
    Swapper swapper(s);
    const CreateResult result = createCabinet(options, swapper);
    const std::string image = result.ok ? slurp(cabinet) : std::string();
    if (image.find(kSecret) != std::string::npos) std::abort(); // read through a link
    checkAt(cabinet, cabinetAt, image);

    const std::string bytes("\xFF\xFEW\0i\0n\0", 8);
    std::string why;
    const bool replaced = vorn::io::replaceWholeFile(exported, bytes.data(), bytes.size(), &why);
    checkAt(exported, exportAt, replaced ? bytes : std::string());

    if (slurp(s.outside + "/secret") != kSecret || slurp(s.outside + "/victim") != "victim")
        std::abort(); // written through a link
    size_t outsideEntries = 0;
    for (auto it = fs::recursive_directory_iterator(s.outside); it != fs::end(it); ++it)
        ++outsideEntries;
    if (outsideEntries != 2) std::abort();
    std::error_code ec;
    fs::remove_all(s.root, ec);
    return 0;
}
