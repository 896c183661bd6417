/*
 * Lists the entries of a cabinet without extracting anything. Lister makes one reader context,
 * opens the file only long enough to confirm it is a cabinet, and then runs the reader's unpack
 * over it. The notify callback records every file entry and, from the first cabinet-info
 * notification, the next cabinet's name. The result is moved out of the Lister, so each Lister
 * serves a single run. The file also builds the extraction options the tool uses and turns a
 * folder's compression type into a readable name.
 */
#include "cabinet_walk.h"

#include "cab_reader.h"
#include "file_kind.h"
#include "mapped_cabinets.h"
#include "output_files.h"
#include "posix_host.h"

#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

// Folder indices that mark an entry as continuing from the previous cabinet. Such entries are
// listed but not added to the file and byte totals.
constexpr uint16_t kContinuedFromPrevious = 0xFFFD;
constexpr uint16_t kContinuedBoth = 0xFFFF;

// One reader walk over a cabinet's entries, answering every copy request
// with "skip": nothing is decoded.
class Lister {
public:
    // When the context cannot be made, ctx_ stays null and run() reports the error recorded in
    // error_.
    Lister() { ctx_ = posixhost::makeContext(&error_); }
    ~Lister() {
        if (ctx_) CabFreeContext(ctx_);
    }

    ListResult run(const std::string &cabinetPath) {
        if (!ctx_) return failure(cabinetPath, describeReaderError(error_));
        int fd = posixhost::open(cabinetPath.c_str(), cabOpenBinary, 0);
        if (fd == -1) return failure(cabinetPath, cabinetOpenFailure(cabinetPath, errno));
        CabinetInfo info{};
        const int isCabinet = CabIsCabinet(ctx_, fd, &info);
        // The descriptor is closed straight after the check; CabUnpack opens the cabinet again by
        // its folder and name.
        posixhost::close(fd);
        if (!isCabinet)
            return failure(cabinetPath, error_.errorSet ? describeReaderError(error_)
                                                        : "not a cabinet (cabErrNotACabinet)");
        std::string folder, name;
        outputfiles::splitCabinetPath(cabinetPath, &folder, &name);
        if (!CabUnpack(ctx_, name.c_str(), folder.c_str(), 0, notify, nullptr, this))
            return failure(cabinetPath, describeReaderError(error_));
        result_.ok = true;
        return std::move(result_);
    }

private:
    ListResult failure(const std::string &file, const std::string &why) {
        result_.ok = false;
        result_.message = file + ": " + why;
        return std::move(result_);
    }

    static int notify(int kind, CabNotification *note) {
        auto *self = static_cast<Lister *>(note->user);
        // Only the first cabinet-info notification sets result_.next, so any later one cannot
        // overwrite it.
        if (kind == notifyCabinetInfo && !self->sawCabinet_) {
            self->sawCabinet_ = true;
            self->result_.next = note->string1;
        }
        if (kind == notifyPartialFile || kind == notifyCopyFile) self->add(*note);
        return 0;
    }

    void add(const CabNotification &note) {
        // 0xFFFF is only the starting compression type; CabGetFolderType fills it from the entry's
        // folder index.
        ListedEntry entry{note.string1,    uint32_t(note.count), note.date, note.time,
                          note.attributes, note.folderIndex,     0xFFFF};
        CabGetFolderType(ctx_, note.folderIndex, &entry.compressionType);
        result_.entries.push_back(entry);
        if (note.folderIndex == kContinuedFromPrevious || note.folderIndex == kContinuedBoth)
            return;
        ++result_.files;
        // Sizes are summed as 64-bit values, so many 32-bit entry sizes cannot overflow the total.
        result_.bytes += entry.size;
    }

    CabError error_{};
    CabContext *ctx_ = nullptr;
    ListResult result_;
    bool sawCabinet_ = false;
};

} // namespace

ListResult listCabinet(const std::string &cabinetPath) {
    return Lister().run(cabinetPath);
}

// Options for extraction: follow every cabinet of the set, limit paths to PATH_MAX, and read
// cabinets through the memory-mapped views.
ExtractOptions toolOptions() {
    ExtractOptions options;
    options.followWholeSet = true;
    options.pathLimit = PATH_MAX;
    options.views = mappedcabinets::callbacks();
    return options;
}

std::string methodName(uint16_t type) {
    char text[32];
    // The low four bits choose the method, and for Quantum and LZX bits 8 to 12 give the number
    // shown after the colon: 0x1503 gives "LZX:21". Any other method prints the whole type, so
    // 0x0004 gives "type 0x0004".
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
