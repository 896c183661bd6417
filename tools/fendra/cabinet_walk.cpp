#include "cabinet_walk.h"

#include "cab_reader.h"
#include "output_files.h"
#include "posix_host.h"

#include <climits>
#include <cstdio>
#include <set>

namespace {

constexpr uint16_t kContinuedFromPrevious = 0xFFFD;
constexpr uint16_t kContinuedBoth = 0xFFFF;

// One run of the reader over the set, with the state its callbacks share.
class Walk {
public:
    enum class Mode { List, Test, Extract };

    Walk(Mode mode, std::string destination, ProgressSink *progress)
        : mode_(mode), destination_(std::move(destination)), progress_(progress) {
        ctx_ = posixhost::makeContext(&error_);
    }
    ~Walk() {
        if (ctx_) CabFreeContext(ctx_);
    }

    WalkResult run(const std::string &cabinetPath) {
        if (!ctx_) return failure(cabinetPath, "out of memory");
        if (!checkIsCabinet(cabinetPath)) return std::move(result_);
        std::string name;
        outputfiles::splitCabinetPath(cabinetPath, &folder_, &name);
        for (;;) {
            current_ = folder_ + name;
            next_.clear();
            firstInfo_ = true;
            if (!CabUnpack(ctx_, name.c_str(), folder_.c_str(), 0, notify, nullptr, this)) {
                std::string why = readerReason();
                // The reader has closed the half-written file; a file that
                // stops part-way must not pass for a whole one.
                if (output_.discard())
                    why += " while extracting '" + output_.entryName() + "' (removed)";
                return failure(reasonFile_.empty() ? current_ : reasonFile_, why);
            }
            if (!missing_.empty())
                return failure(current_, "'" + missing_ +
                                             "' begins in an earlier cabinet of the set; "
                                             "start from the first cabinet");
            if (mode_ == Mode::List) result_.next = next_;
            if (mode_ == Mode::List || next_.empty()) break;
            name = next_;
        }
        result_.ok = true;
        if (progress_) progress_->setPercent(100);
        return std::move(result_);
    }

private:
    bool checkIsCabinet(const std::string &path) {
        int fd = posixhost::open(path.c_str(), cabOpenBinary, 0);
        if (fd == -1) {
            failure(path, "cannot be opened (cabErrCabinetNotFound)");
            return false;
        }
        CabinetInfo info{};
        int ok = CabIsCabinet(ctx_, fd, &info);
        posixhost::close(fd);
        if (!ok) {
            failure(path, error_.errorSet ? readerReason() : "not a cabinet (cabErrNotACabinet)");
            return false;
        }
        return true;
    }

    std::string readerReason() const {
        if (!reason_.empty()) return reason_;
        std::string text =
            std::string(CabErrorName(error_.code)) + " (" + CabErrorDescription(error_.code) + ")";
        if (error_.code == cabErrUnknownVersion) {
            char version[32];
            std::snprintf(version, sizeof version, ", version 0x%04X", unsigned(error_.detail));
            text += version;
        }
        return text;
    }

    WalkResult failure(const std::string &file, const std::string &why) {
        result_.ok = false;
        result_.message = file + ": " + why;
        return result_;
    }

    static int notify(int kind, CabNotification *note) {
        return static_cast<Walk *>(note->user)->onNotify(kind, *note);
    }

    int onNotify(int kind, CabNotification &note) {
        switch (kind) {
        case notifyCabinetInfo:
            if (firstInfo_) next_ = note.string1;
            firstInfo_ = false;
            return 0;
        case notifyPartialFile:
            if (mode_ == Mode::List) return listEntry(note);
            // Completed while following the set from the previous cabinet?
            if (!completed_.count(note.string1) && missing_.empty()) missing_ = note.string1;
            return 0;
        case notifyCopyFile:
            return mode_ == Mode::List ? listEntry(note) : openOutput(note);
        case notifyCloseFileInfo:
            return closeOutput(note);
        case notifyNeedCabinet:
            if (note.errorCode == 0) return 0;
            reasonFile_ = std::string(note.string3) + note.string1;
            reason_ = std::string("the next cabinet of the set cannot be used: ") +
                      CabErrorName(note.errorCode) + " (" + CabErrorDescription(note.errorCode) +
                      ")";
            return -1;
        default:
            return 0;
        }
    }

    int listEntry(const CabNotification &note) {
        ListedEntry entry{note.string1,    uint32_t(note.count), note.date, note.time,
                          note.attributes, note.folderIndex,     0xFFFF};
        CabGetFolderType(ctx_, note.folderIndex, &entry.compressionType);
        result_.entries.push_back(entry);
        return 0;
    }

    int openOutput(const CabNotification &note) {
        std::string relative;
        if (!outputfiles::safeRelativeName(note.string1, &relative)) {
            reason_ = std::string("entry '") + note.string1 +
                      "' is refused: its name leads outside the destination";
            return -1;
        }
        size_ = uint32_t(note.count);
        if (progress_) {
            progress_->setStatus(note.string1);
            progress_->setPercent(total_ ? int(done_ * 100 / total_) : 0);
        }
        if (mode_ == Mode::Test) return posixhost::open("/dev/null", cabOpenWriteOnly, 0);
        if (!outputfiles::outputPath(destination_, relative, PATH_MAX, &path_)) {
            reason_ = std::string("entry '") + note.string1 + "': the output path is too long";
            return -1;
        }
        outputfiles::createFolders(path_);
        int fd = output_.open(path_, note.string1);
        if (fd == -1) reason_ = "'" + path_ + "' cannot be written";
        return fd;
    }

    int closeOutput(const CabNotification &note) {
        posixhost::close(note.handle);
        output_.finished();
        if (mode_ == Mode::Extract)
            outputfiles::stampFile(path_, note.date, note.time, note.attributes);
        completed_.insert(note.string1);
        ++result_.files;
        result_.bytes += size_;
        done_ += size_;
        return 1;
    }

    Mode mode_;
    std::string destination_;
    ProgressSink *progress_;
    CabError error_{};
    CabContext *ctx_ = nullptr;
    WalkResult result_;
    std::string folder_, current_, next_, path_;
    bool firstInfo_ = true;
    std::set<std::string> completed_;
    std::string missing_;
    std::string reason_, reasonFile_;
    outputfiles::UnfinishedOutput output_;
    uint32_t size_ = 0;
    uint64_t done_ = 0;

public:
    uint64_t total_ = 0; // bytes of the whole set, for the progress
};

// Bytes of every file of the set from cabinetPath on (cabinets that cannot be
// listed count as empty: the real walk reports them).
uint64_t setBytes(const std::string &cabinetPath) {
    uint64_t total = 0;
    std::string path = cabinetPath, folder, name;
    outputfiles::splitCabinetPath(cabinetPath, &folder, &name);
    for (int guard = 0; guard < 65536; ++guard) {
        WalkResult listed = listCabinet(path);
        if (!listed.ok) break;
        total += listed.bytes;
        if (listed.next.empty()) break;
        path = folder + listed.next;
    }
    return total;
}

} // namespace

WalkResult listCabinet(const std::string &cabinetPath) {
    Walk walk(Walk::Mode::List, "", nullptr);
    WalkResult result = walk.run(cabinetPath);
    for (const ListedEntry &e : result.entries) {
        if (e.folderIndex == kContinuedFromPrevious || e.folderIndex == kContinuedBoth) continue;
        ++result.files;
        result.bytes += e.size;
    }
    return result;
}

WalkResult testCabinetSet(const std::string &cabinetPath, ProgressSink &progress) {
    Walk walk(Walk::Mode::Test, "", &progress);
    walk.total_ = setBytes(cabinetPath);
    return walk.run(cabinetPath);
}

WalkResult extractCabinetSet(const std::string &cabinetPath, const std::string &destination,
                             ProgressSink &progress) {
    Walk walk(Walk::Mode::Extract, destination, &progress);
    walk.total_ = setBytes(cabinetPath);
    return walk.run(cabinetPath);
}

std::string methodName(uint16_t type) {
    char text[32];
    switch (type & 0x000F) {
    case 0:
        return "stored";
    case 1:
        return "MSZIP";
    case 2:
        std::snprintf(text, sizeof text, "Quantum:%d", (type >> 8) & 0x1F);
        return text;
    case 3:
        std::snprintf(text, sizeof text, "LZX:%d", (type >> 8) & 0x1F);
        return text;
    default:
        std::snprintf(text, sizeof text, "type 0x%04X", unsigned(type));
        return text;
    }
}
