#include "extract_session.h"

#include "cab_format.h"
#include "cab_reader.h"
#include "file_kind.h"
#include "name_display.h"
#include "output_channels.h"
#include "output_files.h"
#include "output_tree.h"
#include "posix_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

using Identity = std::pair<uint64_t, uint64_t>;

bool identityOf(const std::string &path, Identity *identity) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    *identity = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

bool contains(const std::vector<Identity> &list, const Identity &identity) {
    return std::find(list.begin(), list.end(), identity) != list.end();
}

EntryInfo entryOf(const CabNotification &note) {
    return {note.string1, uint32_t(note.count), note.date,
            note.time,    note.attributes,      note.folderIndex};
}

// Decoded bytes that go nowhere (testing).
class DiscardChannel : public OutputChannel {
public:
    using OutputChannel::OutputChannel;
    bool take(const uint8_t *, uint32_t) override { return true; }
};

// What became of the entry being written, for the message when it fails:
// the reader knows only that its output refused the bytes, and the channel
// is gone by the time the failure is reported.
struct OutputRecord {
    uint64_t delivered = 0; // bytes taken by the output so far
    std::string failure;    // the system's reason when the output failed
    void failed() { failure = std::strerror(errno ? errno : EIO); }
};

class SinkChannel : public OutputChannel {
public:
    SinkChannel(EntrySink &sink, uint32_t size, OutputRecord &record)
        : OutputChannel(size), sink_(sink), record_(record) {}
    bool take(const uint8_t *data, uint32_t size) override {
        errno = 0;
        if (!sink_.write(data, size)) return record_.failed(), false;
        record_.delivered += size;
        return true;
    }

private:
    EntrySink &sink_;
    OutputRecord &record_;
};

class FileChannel : public OutputChannel {
public:
    FileChannel(std::unique_ptr<PendingFile> file, uint32_t size, OutputRecord &record)
        : OutputChannel(size), file_(std::move(file)), record_(record) {}
    bool take(const uint8_t *data, uint32_t size) override {
        if (posixhost::write(file_->fd(), data, size) != int32_t(size))
            return record_.failed(), false;
        record_.delivered += size;
        return true;
    }
    PendingFile &file() { return *file_; }

private:
    std::unique_ptr<PendingFile> file_;
    OutputRecord &record_;
};

} // namespace

std::string describeReaderError(const CabError &error) {
    if (error.code == cabErrCorruptCabinet && error.detail == cabDetailUnreadable)
        return "cannot be read: bytes of it went missing (the file shrank or its medium "
               "failed; cabErrCorruptCabinet)";
    std::string text =
        std::string(CabErrorName(error.code)) + " (" + CabErrorDescription(error.code) + ")";
    if (error.code == cabErrUnknownVersion) {
        char version[32];
        std::snprintf(version, sizeof version, ", version 0x%04X", unsigned(error.detail));
        text += version;
    }
    return text;
}

bool countsWhereItEnds(const EntryInfo &entry) {
    return entry.folderIndex != cabfmt::kContinuedToNext &&
           entry.folderIndex != cabfmt::kContinuedBoth;
}

// The share of the counted bytes begun so far, for the bar (0 to 100). The
// extracting pass can go past the count: a damaged cabinet may stop the
// counting pass early, or declare entries the count leaves out, and a
// share above 100 would not even fit an int.
static int percentOf(uint64_t running, uint64_t total) {
    if (total == 0) return 100;
    const double share = double(running) / double(total) * 100.0;
    return share >= 100.0 ? 100 : int(share);
}

bool isPlainCabinetName(const std::string &name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

// One walk of the reader: over the given cabinet only (what begins in it,
// with the files that run on into the next cabinets), or over every cabinet
// of the set in turn.
class ExtractSession::Pass {
public:
    Pass(ExtractSession &session, bool extracting)
        : s_(session), options_(session.options_), extracting_(extracting) {
        ctx_ = posixhost::makeContext(&error_, channels::write, channels::close);
        if (ctx_) CabSetViews(ctx_, options_.views);
    }
    ~Pass() {
        if (ctx_) CabFreeContext(ctx_);
    }

    bool run(const std::string &cabinetPath) {
        if (!ctx_) return fail(cabinetPath, describeReaderError(error_));
        if (!firstIsCabinet(cabinetPath)) return false;
        std::string name;
        outputfiles::splitCabinetPath(cabinetPath, &folder_, &name);
        // The counting pass walks the whole set even for the library, so
        // that every cabinet of it is known before anything is written.
        const bool walkSet = options_.followWholeSet || !extracting_;
        std::vector<Identity> visited;
        for (chainIndex_ = 0;; ++chainIndex_) {
            current_ = folder_ + name;
            Identity identity;
            if (identityOf(current_, &identity)) {
                if (contains(visited, identity))
                    return fail(current_, "comes round a second time in the cabinet set");
                visited.push_back(identity);
                if (!contains(s_.cabinets_, identity)) s_.cabinets_.push_back(identity);
            }
            next_.clear();
            sawCabinet_ = false;
            if (!CabUnpack(ctx_, name.c_str(), folder_.c_str(), 0, notify, nullptr, this))
                return readerFailed();
            if (!missing_.empty())
                return fail(current_, "'" + missing_ +
                                          "' begins in an earlier cabinet of the set; "
                                          "start from the first cabinet");
            if (!walkSet || next_.empty()) return true;
            if (!isPlainCabinetName(next_))
                return fail(current_, "its next cabinet '" + display(next_) +
                                          "' is not a plain file name in the same folder");
            name = next_;
        }
    }

private:
    // The library's counting pass reports only its two fixed texts: its
    // other failures come again in the extracting pass, which decides.
    bool fail(const std::string &file, const std::string &why) {
        if (extracting_ || !options_.libraryMessages) s_.report(file + ": " + why);
        return false;
    }

    std::string display(const std::string &name) const {
        return options_.displayName ? options_.displayName(name) : escapeName(name);
    }

    bool firstIsCabinet(const std::string &path) {
        int fd = posixhost::open(path.c_str(), cabOpenBinary | cabOpenSequential, 0);
        if (fd == -1) {
            if (options_.libraryMessages) return s_.report("不能打开 '" + path + "' "), false;
            return fail(path, cabinetOpenFailure(path, errno));
        }
        CabinetInfo info{};
        const int isCabinet = CabIsCabinet(ctx_, fd, &info);
        posixhost::close(fd);
        if (!isCabinet) {
            if (options_.libraryMessages)
                return s_.report("CabIsCabinet() failed: '" + path + "' 不是CAB压缩文件"), false;
            return fail(path, error_.errorSet ? describeReaderError(error_)
                                              : "not a cabinet (cabErrNotACabinet)");
        }
        return true;
    }

    bool readerFailed() {
        std::string why = reason_.empty() ? describeReaderError(error_) : reason_;
        if (reason_.empty() && !output_.failure.empty()) why += ": " + output_.failure;
        if (!writing_.empty()) why += " while extracting '" + writing_ + "'" + whatWasWritten();
        return fail(reasonFile_.empty() ? current_ : reasonFile_, why);
    }

    // A file is renamed into place only when whole, so nothing of a failed
    // one is left; the bytes given to a sink (standard output) are out.
    std::string whatWasWritten() const {
        if (!options_.sink || options_.testOnly || output_.delivered == 0)
            return " (nothing written)";
        return " (its first " + std::to_string(output_.delivered) +
               " bytes were written to the output before that)";
    }

    static int notify(int kind, CabNotification *note) {
        auto *self = static_cast<Pass *>(note->user);
        switch (kind) {
        case notifyCabinetInfo:
            return self->cabinetOpened(*note);
        case notifyPartialFile:
            return self->partialFile(*note);
        case notifyCopyFile:
            return self->extracting_ ? self->copyFile(*note) : self->countFile(*note);
        case notifyCloseFileInfo:
            return self->closeFile(*note);
        case notifyNeedCabinet:
            return self->needCabinet(*note);
        default:
            return 0;
        }
    }

    std::string nameOf(const CabNotification &note) const {
        return options_.entryName ? options_.entryName(entryOf(note)) : note.string1;
    }

    bool accepted(const CabNotification &note) const {
        return !options_.filter || options_.filter(entryOf(note));
    }

    int cabinetOpened(const CabNotification &note) {
        if (sawCabinet_) return 0; // a next cabinet entered while following a file
        sawCabinet_ = true;
        next_ = note.string1;
        if (chainIndex_ == 0) {
            setId_ = note.setId;
        } else if (note.setId != setId_ || note.cabinetIndex != uint16_t(cabinetIndex_ + 1)) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "does not belong to the set (set ID 0x%04X, index %u; expected set ID "
                          "0x%04X, index %u)",
                          note.setId, note.cabinetIndex, setId_,
                          unsigned(cabinetIndex_ + 1) & 0xFFFF);
            reason_ = why;
            return -1;
        }
        cabinetIndex_ = note.cabinetIndex;
        return 0;
    }

    int partialFile(const CabNotification &note) {
        if (!extracting_) count(note);
        if (options_.followWholeSet && chainIndex_ == 0 && missing_.empty() && accepted(note))
            missing_ = display(nameOf(note));
        return 0;
    }

    int countFile(const CabNotification &note) {
        count(note);
        return 0;
    }

    // Adds what the extracting pass will write. A file counts where it ends:
    // one that runs on from an earlier cabinet may be listed there only as
    // continued, and would be missed where it begins. From the first cabinet
    // alone, the later cabinets add only what runs on from the earlier ones,
    // and what runs on from before the first is skipped.
    void count(const CabNotification &note) {
        const EntryInfo entry = entryOf(note);
        if (s_.listed_) s_.listed_(entry);
        if (!accepted(note) || !countsWhereItEnds(entry)) return;
        const bool fromBefore = entry.folderIndex == cabfmt::kContinuedFromPrevious;
        if (options_.followWholeSet || fromBefore == (chainIndex_ > 0)) {
            s_.running_ += entry.size;
            s_.counted_.push_back(entry.size);
        }
    }

    // An entry that cannot be written is left out with a message; the
    // others go on and the session fails at its end.
    int refuse(const std::string &shown, const std::string &why) {
        s_.entryFailed_ = true;
        fail(current_, "entry '" + shown + "' is refused: " + why);
        return 0;
    }

    int copyFile(const CabNotification &note) {
        if (!accepted(note)) return 0;
        const std::string name = nameOf(note);
        const std::string shown = display(name);
        const uint32_t size = uint32_t(note.count);
        s_.progress_.setStatus(options_.statusPrefix + shown);
        s_.progress_.setPercent(s_.percentage_);
        s_.running_ += size;
        s_.percentage_ = percentOf(s_.running_, s_.total_);

        output_ = {};
        std::unique_ptr<OutputChannel> channel;
        if (options_.testOnly) {
            channel = std::make_unique<DiscardChannel>(size);
        } else if (options_.sink) {
            options_.sink->begin(entryOf(note));
            channel = std::make_unique<SinkChannel>(*options_.sink, size, output_);
        } else {
            std::string why;
            std::unique_ptr<PendingFile> file = pendingFile(name.c_str(), &why);
            if (!file) return why.empty() ? -1 : refuse(shown, why);
            channel = std::make_unique<FileChannel>(std::move(file), size, output_);
        }
        writing_ = shown;
        writingSize_ = size;
        return channels::attach(std::move(channel));
    }

    // The temporary file for an entry, or nullptr with the reason (empty
    // when the destination itself cannot be used: the pass ends).
    std::unique_ptr<PendingFile> pendingFile(const char *entryName, std::string *why) {
        std::string relative, path;
        const char *problem = nullptr;
        if (!outputfiles::safeRelativeName(entryName, &relative, &problem)) {
            *why = problem;
            return nullptr;
        }
        if (!outputfiles::outputPath(s_.destination_, relative, options_.pathLimit, &path)) {
            *why = "the output path is too long";
            return nullptr;
        }
        if (!tree_) tree_ = std::make_unique<OutputTree>(s_.destination_);
        if (!tree_->ok()) {
            reasonFile_ = s_.destination_;
            reason_ = tree_->error();
            return nullptr;
        }
        const int folder = tree_->openFolderOf(relative, why);
        if (folder < 0) return nullptr;
        const std::string leaf = relative.substr(relative.rfind('/') + 1);
        auto file = std::make_unique<PendingFile>(folder, leaf);
        const ExistingEntry existing = inspectExisting(folder, leaf);
        if (existing.regularFile &&
            contains(s_.cabinets_, {uint64_t(existing.device), uint64_t(existing.inode)})) {
            *why = "it would replace a cabinet of the set being read";
            return nullptr;
        }
        if (existing.exists && !existing.regularFile && !existing.link) {
            *why = "something other than a file stands at its name";
            return nullptr;
        }
        if (!existing.writable) {
            *why = "the existing file is read-only";
            return nullptr;
        }
        if (!file->create(why)) return nullptr;
        return file;
    }

    int closeFile(const CabNotification &note) {
        std::unique_ptr<OutputChannel> channel = channels::detach(note.handle);
        std::string why;
        bool done = channel != nullptr;
        if (auto *file = dynamic_cast<FileChannel *>(channel.get()))
            done = file->file().commit(note.date, note.time, note.attributes, &why);
        else if (dynamic_cast<SinkChannel *>(channel.get()))
            done = options_.sink->end(entryOf(note));
        if (!done) {
            reason_ = "entry '" + writing_ + "' cannot be written" +
                      (why.empty() ? std::string() : ": " + why);
            writing_.clear();
            return 0;
        }
        writing_.clear();
        ++s_.result_.files;
        s_.result_.bytes += writingSize_;
        return 1;
    }

    int needCabinet(const CabNotification &note) {
        const std::string name = note.string1;
        if (note.errorCode != 0) {
            reasonFile_ = folder_ + name;
            reason_ = std::string("the next cabinet of the set cannot be used: ") +
                      CabErrorName(note.errorCode) + " (" + CabErrorDescription(note.errorCode) +
                      ")";
            return -1;
        }
        if (!isPlainCabinetName(name)) {
            reason_ = "its next cabinet '" + display(name) +
                      "' is not a plain file name in the same folder";
            return -1;
        }
        current_ = folder_ + name;
        Identity identity;
        if (identityOf(current_, &identity) && !contains(s_.cabinets_, identity))
            s_.cabinets_.push_back(identity);
        return 0;
    }

    ExtractSession &s_;
    const ExtractOptions &options_;
    const bool extracting_;
    CabError error_{};
    CabContext *ctx_ = nullptr;
    std::unique_ptr<OutputTree> tree_;
    std::string folder_, current_, next_;
    size_t chainIndex_ = 0;
    bool sawCabinet_ = false;
    uint32_t writingSize_ = 0;
    uint16_t setId_ = 0, cabinetIndex_ = 0;
    std::string missing_, writing_, reason_, reasonFile_;
    OutputRecord output_; // of the entry being written
};

ExtractSession::ExtractSession(ExtractOptions options, ProgressSink &progress)
    : options_(std::move(options)), progress_(progress), percentage_(options_.initialPercentage) {}

ExtractSession::~ExtractSession() = default;

void ExtractSession::report(const std::string &message) {
    result_.messages.push_back(message);
    progress_.report(message);
}

bool ExtractSession::runPass(bool extracting, const std::string &cabinetPath) {
    Pass pass(*this, extracting);
    return pass.run(cabinetPath);
}

ExtractResult ExtractSession::run(const std::string &cabinetPath, const std::string &destination) {
    destination_ = destination;
    result_ = {};
    entryFailed_ = false;
    running_ = 0;
    counted_.clear();
    const bool counted = runPass(false, cabinetPath);
    total_ = running_;
    running_ = 0;
    if (!counted && !options_.libraryMessages) return std::move(result_);
    if (!options_.testOnly && !options_.sink && !enoughRoom()) return std::move(result_);
    const bool extracted = runPass(true, cabinetPath);
    result_.ok = extracted && !entryFailed_;
    return std::move(result_);
}

ExtractResult ExtractSession::list(const std::string &cabinetPath,
                                   const std::function<void(const EntryInfo &)> &each) {
    result_ = {};
    running_ = 0;
    listed_ = each;
    result_.ok = runPass(false, cabinetPath);
    listed_ = nullptr;
    total_ = running_;
    return std::move(result_);
}

// A cabinet may declare far more than it holds (overlapping entries): the
// declared sizes must fit before the first byte is written. Each file takes
// whole blocks and an inode: a thousand one-byte files need a thousand
// blocks, not a thousand bytes.
bool ExtractSession::enoughRoom() {
    const std::optional<vorn::FreeSpace> room =
        options_.freeSpace ? options_.freeSpace(destination_.empty() ? "." : destination_)
                           : std::nullopt;
    if (!room) return true;
    uint64_t needed = 0;
    for (const uint32_t size : counted_)
        needed += vorn::bytesTaken(*room, size);
    if (counted_.size() > room->files) {
        report(destination_ + ": the " + std::to_string(counted_.size()) +
               " files to be written need as many inodes, but its file system has only " +
               std::to_string(room->files) + " free; nothing was written");
        return false;
    }
    if (needed <= room->bytes) return true;
    const std::string rounding =
        room->blockSize > 1
            ? " (each file rounded up to whole " + std::to_string(room->blockSize) + "-byte blocks)"
            : "";
    report(destination_ + ": the files to be written need " + std::to_string(needed) + " bytes" +
           rounding + ", but its file system has only " + std::to_string(room->bytes) +
           " bytes free; nothing was written");
    return false;
}
