// Opening a cabinet: both handles, header, reserve sizes and area, the
// neighbours' names, and the positions of the folder and file entries.
#include "cab_context.h"

#include <cstring>
#include <initializer_list>

using namespace cabfmt;

// Closes whichever of the two handles are open and sets each to -1, so a second call does nothing.
// A failed close is only reported through closeFailed, which may be null, and the other handle is
// still closed.
void closeCabinet(CabContext *ctx, bool *closeFailed) {
    forgetDataWindow(ctx); // it holds bytes of this cabinet
    for (int *handle : {&ctx->dataHandle, &ctx->headerHandle}) {
        if (*handle == -1) continue;
        if (ctx->close(*handle) != 0 && closeFailed) *closeFailed = true;
        *handle = -1;
    }
}

// Reads up to kPathBuffer bytes in one go, finds the zero byte, then seeks to just past it. For
// "a.cab" the length is 5 and the handle ends at start + 6, on the next field.
bool readName(CabContext *ctx, char *name) {
    int64_t start = ctx->seek(ctx->headerHandle, 0, cabSeekCurrent);
    if (start < 0) return fail(ctx, cabErrCorruptCabinet);
    int32_t n = ctx->read(ctx->headerHandle, name, kPathBuffer);
    // Zero or negative means end of file or a read error: no name at all.
    if (n <= 0) return fail(ctx, cabErrCorruptCabinet);
    const void *end = std::memchr(name, 0, size_t(n));
    if (!end) {
        // Cleared so that no caller sees the bytes without a terminator.
        name[0] = 0;
        return fail(ctx, cabErrCorruptCabinet); // longer than 255 characters or cut off
    }
    size_t length = static_cast<const char *>(end) - name;
    if (ctx->seek(ctx->headerHandle, start + int64_t(length) + 1, cabSeekSet) < 0)
        return fail(ctx, cabErrCorruptCabinet);
    return true;
}

namespace {

// Allocates a buffer of the given size the first time; later cabinets must
// agree with the size already in use.
bool fixEntrySize(CabContext *ctx, uint16_t size, uint16_t *current, uint8_t **buffer) {
    // The first cabinet allocates the buffer, zeroes it and fixes the size. Later cabinets of the
    // set only compare against that size.
    if (!*buffer) {
        *buffer = static_cast<uint8_t *>(ctx->alloc(size));
        if (!*buffer) return fail(ctx, cabErrAllocFail);
        std::memset(*buffer, 0, size);
        *current = size;
        return true;
    }
    return size == *current || fail(ctx, cabErrReserveMismatch);
}

// The four size bytes are the 16-bit header reserve size, then the 8-bit folder and data reserve
// sizes. The header reserve buffer is allocated only once, from the first cabinet that sets the
// reserve flag.
bool readReserve(CabContext *ctx, uint8_t *folderReserve, uint8_t *dataReserve) {
    uint8_t sizes[kReserveSizesSize];
    if (!readFull(ctx, ctx->headerHandle, sizes, sizeof sizes)) return fail(ctx, cabErrNotACabinet);
    *folderReserve = sizes[2];
    *dataReserve = sizes[3];
    if (!ctx->headerReserveKnown) {
        const uint16_t size = get16(sizes);
        if (size) {
            ctx->headerReserve = static_cast<uint8_t *>(ctx->alloc(size));
            if (!ctx->headerReserve) return fail(ctx, cabErrAllocFail);
        }
        ctx->headerReserveSize = size;
        ctx->headerReserveKnown = true;
    }
    // The area is read with the size fixed by the first cabinet that had one.
    if (ctx->headerReserveSize &&
        !readFull(ctx, ctx->headerHandle, ctx->headerReserve, ctx->headerReserveSize))
        return fail(ctx, cabErrNotACabinet);
    return true;
}

// Joins the folder path and the name with no separator. The sum of both lengths must leave room
// for the zero byte.
bool buildPath(CabContext *ctx, const char *name) {
    size_t folderLength = std::strlen(ctx->folderPath);
    size_t nameLength = std::strlen(name);
    // The full path must fit its buffer; a longer one is refused, never cut.
    if (folderLength + nameLength >= kPathBuffer) return fail(ctx, cabErrCabinetNotFound);
    std::memcpy(ctx->cabinetPath, ctx->folderPath, folderLength);
    std::memcpy(ctx->cabinetPath + folderLength, name, nameLength + 1);
    return true;
}

} // namespace

// Opens the same file twice: the header handle walks the header and the entries, and the data
// handle walks the blocks, so neither disturbs the other's position.
bool openCabinet(CabContext *ctx, const char *name, bool expectSet, uint16_t setId,
                 uint16_t cabinetIndex) {
    if (!buildPath(ctx, name)) return false;
    ctx->headerHandle = ctx->open(ctx->cabinetPath, cabOpenBinary, cabModeRead | cabModeWrite);
    if (ctx->headerHandle == -1) return fail(ctx, cabErrCabinetNotFound);
    ctx->dataHandle = ctx->open(ctx->cabinetPath, cabOpenBinary, cabModeRead | cabModeWrite);
    if (ctx->dataHandle == -1) return fail(ctx, cabErrCabinetNotFound);

    if (!readFull(ctx, ctx->headerHandle, ctx->header, kHeaderSize) ||
        std::memcmp(ctx->header, "MSCF", 4) != 0)
        return fail(ctx, cabErrNotACabinet);
    uint16_t version = headerField16(ctx, kOffVersion);
    if (version != kVersion) return fail(ctx, cabErrUnknownVersion, version);
    // When following a set, the set id and index must be those that the previous cabinet
    // announced.
    if (expectSet && (headerField16(ctx, kOffSetId) != setId ||
                      headerField16(ctx, kOffCabinetIndex) != cabinetIndex))
        return fail(ctx, cabErrWrongCabinet);

    const uint16_t flags = headerField16(ctx, kOffFlags);
    uint8_t folderReserve = 0, dataReserve = 0;
    // Without the reserve flag both reserves stay 0, giving 8-byte folder entries and block
    // headers. A folder reserve of 4 gives 12-byte entries.
    if ((flags & kFlagReserve) && !readReserve(ctx, &folderReserve, &dataReserve)) return false;
    if (!fixEntrySize(ctx, uint16_t(kFolderEntrySize + folderReserve), &ctx->folderEntrySize,
                      &ctx->folderEntry) ||
        !fixEntrySize(ctx, uint16_t(kBlockHeaderSize + dataReserve), &ctx->blockHeaderSize,
                      &ctx->blockHeader))
        return false;

    // Cleared first so that a cabinet without neighbours keeps no names from the cabinet before
    // it.
    ctx->previousCabinet[0] = ctx->previousDisk[0] = 0;
    ctx->nextCabinet[0] = ctx->nextDisk[0] = 0;
    if ((flags & kFlagPrevious) &&
        (!readName(ctx, ctx->previousCabinet) || !readName(ctx, ctx->previousDisk)))
        return false;
    if ((flags & kFlagNext) && (!readName(ctx, ctx->nextCabinet) || !readName(ctx, ctx->nextDisk)))
        return false;

    // The folder entries follow directly after the header, the reserve and the names.
    ctx->folderEntriesAt = ctx->seek(ctx->headerHandle, 0, cabSeekCurrent);
    if (ctx->folderEntriesAt < 0) return fail(ctx, cabErrCorruptCabinet);
    uint32_t firstFile = get32(ctx->header + kOffFirstFile);
    // The walk reads file entries from this position on.
    if (ctx->seek(ctx->headerHandle, firstFile, cabSeekSet) != int64_t(firstFile))
        return fail(ctx, cabErrCorruptCabinet);
    ctx->entriesLeft = headerField16(ctx, kOffFileCount);

    CabNotification &note = ctx->note;
    note.string1 = ctx->nextCabinet;
    note.string2 = ctx->nextDisk;
    note.string3 = ctx->folderPath;
    note.setId = headerField16(ctx, kOffSetId);
    note.cabinetIndex = headerField16(ctx, kOffCabinetIndex);
    note.user = ctx->user;
    if (ctx->notify(notifyCabinetInfo, &note) == -1) return fail(ctx, cabErrUserAbort);

    if (ctx->decrypt) {
        CabDecryptRecord &rec = ctx->decryptRecord;
        rec.kind = decryptNewCabinet;
        rec.user = ctx->user;
        bool hasReserve = ctx->headerReserveSize != 0;
        rec.cabinet.reserve = hasReserve ? ctx->headerReserve : nullptr;
        rec.cabinet.reserveSize = hasReserve ? ctx->headerReserveSize : 0;
        rec.cabinet.setId = headerField16(ctx, kOffSetId);
        rec.cabinet.cabinetIndex = headerField16(ctx, kOffCabinetIndex);
        if (ctx->decrypt(&rec) == -1) return fail(ctx, cabErrUserAbort);
    }
    return true;
}

// Reads the fixed 16 bytes and then the name, which leaves the header handle on the next entry.
bool readFileEntry(CabContext *ctx) {
    if (!readFull(ctx, ctx->headerHandle, ctx->fileEntry, kFileEntrySize))
        return fail(ctx, cabErrCorruptCabinet);
    return readName(ctx, ctx->fileName);
}
