#include "cabinet_create.h"

#include "cab_format.h"
#include "cab_writer.h"
#include "common/open_beneath.h"
#include "common/replacing_file.h"
#include "name_display.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kReadChunk = 1 << 16;

std::string baseName(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the file the walk found, without blocking. Without -L nothing on its
// way below the path given is followed: a folder swapped for a link since the
// walk would otherwise have the read store a file from outside the tree.
int openSource(const SourceFile &file, bool followSymlinks, std::string *why) {
    const int noFollow = followSymlinks ? 0 : O_NOFOLLOW;
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    int fd = -1;
    if (file.relative.empty()) {
        fd = ::open(file.root.c_str(), flags | noFollow);
    } else {
        const int root = ::open(file.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
        fd = root < 0         ? -1
             : followSymlinks ? ::openat(root, file.relative.c_str(), flags)
                              : vorn::io::openBeneath(root, file.relative, flags);
        const int error = errno;
        if (root >= 0) ::close(root);
        errno = error;
    }
    if (fd >= 0) return fd;
    if (!followSymlinks && (errno == ELOOP || errno == ENOTDIR || errno == EXDEV))
        *why = "a symbolic link (or a file) stands on its way since the walk, where a folder "
               "or the file was; links are followed only with -L";
    else
        *why = std::strerror(errno);
    return -1;
}

// Reads the file, but no more than limit + 1 bytes: a file that grew since
// the walk (or one that reads longer than it claims) is never held beyond
// what fendra create takes, and the extra byte shows the caller it is too
// big. It is checked again once open, so that a file swapped for a FIFO
// since the walk cannot hang the read.
bool readSource(const SourceFile &file, bool followSymlinks, uint64_t limit,
                std::vector<uint8_t> *bytes, std::string *why) {
    const int fd = openSource(file, followSymlinks, why);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = "is no longer a regular file";
        return false;
    }
    const uint64_t most = limit + 1;
    bytes->clear();
    // One byte past the size found: the end is seen without growing the buffer.
    bytes->reserve(size_t(std::min(uint64_t(st.st_size) + 1, most)));
    while (bytes->size() < most) {
        const size_t size = bytes->size();
        // Grown by hand: the vector's own growth could double past the limit.
        if (bytes->capacity() == size)
            bytes->reserve(size_t(std::min<uint64_t>(std::max(2 * size, size + kReadChunk), most)));
        const size_t want = std::min<size_t>(kReadChunk, bytes->capacity() - size);
        bytes->resize(size + want);
        const ssize_t got = ::read(fd, bytes->data() + size, want);
        const int error = errno;
        bytes->resize(size + size_t(std::max<ssize_t>(got, 0)));
        if (got < 0 && error == EINTR) continue;
        if (got < 0) {
            *why = std::strerror(error);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
    }
    ::close(fd);
    return true;
}

// A set ID that stays the same for the same names and sizes (FNV-1a), so
// that creating a set twice from the same tree gives the same headers.
uint16_t setIdOf(const std::vector<SourceFile> &files) {
    uint32_t hash = 2166136261u;
    auto mix = [&hash](const void *data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const uint8_t *>(data)[i];
            hash *= 16777619u;
        }
    };
    for (const SourceFile &file : files) {
        mix(file.storedName.data(), file.storedName.size() + 1);
        mix(&file.size, sizeof file.size);
    }
    return uint16_t(hash ^ (hash >> 16));
}

// Bytes per stored block. A block is split across two cabinets at most, so
// its second part must fit a cabinet of its own: small limits take blocks
// small enough that a split block's rest always fits. Compressed methods
// keep full blocks, since their decoders take every block but the last to
// fill the whole 32 KB history.
uint32_t storedBlockSizeFor(uint32_t maxCabinetSize) {
    constexpr uint32_t kFullBlock = 32768, kSmallestBlock = 256;
    if (maxCabinetSize == 0 || maxCabinetSize / 3 >= kFullBlock) return kFullBlock;
    return std::max(kSmallestBlock, maxCabinetSize / 3);
}

class Creation {
public:
    Creation(const CreateOptions &options, ProgressSink &progress)
        : options_(options), progress_(progress) {}

    CreateResult run() {
        // The cabinets of an earlier run at this name may lie in a folder being
        // stored; without this the new set would hold a copy of the old one.
        SourceOptions sourceOptions = options_.sources;
        for (size_t i = 0; ::access(setMemberPath(options_.cabinet, i).c_str(), F_OK) == 0; ++i)
            sourceOptions.leaveOut.push_back(setMemberPath(options_.cabinet, i));
        SourceList sources = collectSources(options_.paths, sourceOptions);
        result_.problems = std::move(sources.problems);
        if (!result_.problems.empty()) return std::move(result_);
        if (!checkNames() || !checkTotal(sources.files)) return std::move(result_);

        cabwriter::CabSpec spec;
        spec.folders[0].compressionType = options_.compressionType;
        if (options_.compressionType == cabwriter::kTypeStored)
            spec.folders[0].blockSize = storedBlockSizeFor(options_.maxCabinetSize);
        spec.setId = setIdOf(sources.files);
        spec.maxCabinetSize = options_.maxCabinetSize;
        spec.cabinetName = [this](size_t i) {
            return baseName(setMemberPath(options_.cabinet, i));
        };
        if (!readAll(sources.files, spec)) return std::move(result_);

        std::vector<cabwriter::CabImage> images;
        progress_.setStatus("compressing");
        try {
            images = cabwriter::writeCabinetSet(spec);
        } catch (const std::bad_alloc &) {
            return fail(options_.cabinet + ": out of memory while building the cabinet");
        } catch (const std::exception &e) {
            return fail(options_.cabinet + ": cannot be built: " + e.what());
        }
        spec.files.clear();
        if (!checkSizes(images) || !writeAll(images)) return std::move(result_);
        progress_.setPercent(100);
        result_.ok = true;
        return std::move(result_);
    }

private:
    // Records the problem; the result to return from run().
    CreateResult fail(const std::string &problem) {
        result_.problems.push_back(problem);
        return result_;
    }

    bool checkNames() {
        // The first cabinet's name is checked here; the others only grow by
        // their number and are checked when the set is known.
        if (baseName(options_.cabinet).size() + 5 > cabfmt::kMaxName) {
            fail(options_.cabinet + ": the cabinet's name is too long for a cabinet set "
                                    "(at most 250 bytes)");
            return false;
        }
        return true;
    }

    bool checkTotal(const std::vector<SourceFile> &files) {
        for (const SourceFile &file : files)
            total_ += file.size;
        if (total_ <= options_.maxInput) return true;
        fail(options_.cabinet + ": the files to store take " + std::to_string(total_) +
             " bytes; fendra create builds cabinets in memory and takes at most " +
             std::to_string(options_.maxInput) + " bytes");
        return false;
    }

    bool readAll(const std::vector<SourceFile> &files, cabwriter::CabSpec &spec) {
        uint64_t done = 0;
        for (const SourceFile &file : files) {
            progress_.setStatus(escapeName(file.path));
            progress_.setPercent(total_ ? int(done * 40 / total_) : 0);
            cabwriter::CabFileSpec entry;
            entry.name = file.storedName;
            entry.date = file.date;
            entry.time = file.time;
            entry.attributes = file.attributes;
            std::string why;
            if (!readSource(file, options_.sources.followSymlinks, options_.maxInput - done,
                            &entry.data, &why)) {
                fail(file.path + ": cannot be read: " + why);
                return false;
            }
            done += entry.data.size();
            if (done > options_.maxInput) {
                fail(file.path + ": the files grew while being read beyond the " +
                     std::to_string(options_.maxInput) + " bytes fendra create takes");
                return false;
            }
            result_.bytes += entry.data.size();
            ++result_.files;
            spec.files.push_back(std::move(entry));
        }
        progress_.setPercent(40);
        return true;
    }

    // The writer keeps a block or a file entry that fits no cabinet in one
    // of its own rather than fail; such a cabinet breaks the limit asked for.
    bool checkSizes(const std::vector<cabwriter::CabImage> &images) {
        if (options_.maxCabinetSize == 0) return true;
        for (const cabwriter::CabImage &image : images) {
            if (image.bytes.size() <= options_.maxCabinetSize) continue;
            fail(options_.cabinet + ": --max-size " + std::to_string(options_.maxCabinetSize) +
                 " is too small: cabinet " + image.name + " would take " +
                 std::to_string(image.bytes.size()) +
                 " bytes (a compressed block of up to 32 KB is split across two cabinets at "
                 "most)");
            return false;
        }
        return true;
    }

    // Every cabinet of the set is written beside its name first, and only
    // when all are complete are they renamed over the names: a failure (a
    // full disk) leaves the previous set whole, and a link or a FIFO at a
    // name is refused without being opened.
    bool writeAll(const std::vector<cabwriter::CabImage> &images) {
        std::vector<std::unique_ptr<vorn::io::ReplacingFile>> staged;
        for (size_t i = 0; i < images.size(); ++i) {
            const std::string path = setMemberPath(options_.cabinet, i);
            progress_.setStatus(escapeName(path));
            progress_.setPercent(90 + int(i * 10 / images.size()));
            std::string why;
            staged.push_back(vorn::io::stageWholeFile(path, images[i].bytes.data(),
                                                      images[i].bytes.size(), &why));
            if (!staged.back()) {
                fail(escapeName(path) + ": " + why);
                return false;
            }
        }
        for (size_t i = 0; i < staged.size(); ++i) {
            const std::string path = setMemberPath(options_.cabinet, i);
            std::string why;
            if (!staged[i]->commit(true, &why)) {
                fail(escapeName(path) + ": " + why);
                return false;
            }
            result_.cabinets.push_back(path);
        }
        return true;
    }

    const CreateOptions &options_;
    ProgressSink &progress_;
    CreateResult result_;
    uint64_t total_ = 0;
};

} // namespace

std::string setMemberPath(const std::string &firstPath, size_t index) {
    if (index == 0) return firstPath;
    size_t slash = firstPath.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = firstPath.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) dot = firstPath.size();
    return firstPath.substr(0, dot) + std::to_string(index + 1) + firstPath.substr(dot);
}

CreateResult createCabinet(const CreateOptions &options, ProgressSink &progress) {
    return Creation(options, progress).run();
}
