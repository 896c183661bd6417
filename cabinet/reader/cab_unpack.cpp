// CabUnpack: the walk over the file entries, the notifications that let the
// caller decide about each file, and the extraction of one file's bytes.
#include "cab_context.h"

#include <algorithm>
#include <cstring>

using namespace cabfmt;

namespace {

bool isContinuedFromPrevious(uint16_t folder) {
    return folder == kContinuedFromPrevious || folder == kContinuedBoth;
}

// Sends notifyEnumerate; the caller may move the entry position or change
// the number of entries left (0 ends the walk).
bool enumerate(CabContext *ctx) {
    int64_t position = ctx->seek(ctx->headerHandle, 0, cabSeekCurrent);
    if (position < 0) return fail(ctx, cabErrCorruptCabinet);
    CabNotification &note = ctx->note;
    note.count = int32_t(position);
    note.setId = headerField16(ctx, kOffSetId);
    note.folderIndex = ctx->entriesLeft;
    note.user = ctx->user;
    if (ctx->notify(notifyEnumerate, &note) == -1) return fail(ctx, cabErrUserAbort);
    ctx->entriesLeft = note.folderIndex;
    if (ctx->entriesLeft == 0) return true;
    // The header handle's current position goes out in count so the caller sees where the next
    // file entry will be read, and entriesLeft goes out in folderIndex. A seek happens only when
    // count changed, and one that lands elsewhere is reported as a user abort.
    if (note.count != int32_t(position) &&
        ctx->seek(ctx->headerHandle, note.count, cabSeekSet) != int64_t(note.count))
        return fail(ctx, cabErrUserAbort);
    return true;
}

// Fills the shared notification from the current file entry: size at 0, folder at 8, date at 10,
// time at 12 and attributes at 14. The offset at 4 is not reported.
void fillFileNote(CabContext *ctx) {
    CabNotification &note = ctx->note;
    note.string1 = ctx->fileName;
    note.count = int32_t(get32(ctx->fileEntry));
    note.string2 = ctx->previousCabinet;
    note.string3 = ctx->previousDisk;
    note.date = get16(ctx->fileEntry + 10);
    note.time = get16(ctx->fileEntry + 12);
    note.attributes = get16(ctx->fileEntry + 14);
    note.folderIndex = get16(ctx->fileEntry + 8);
    note.user = ctx->user;
}

bool closeFile(CabContext *ctx) {
    CabNotification &note = ctx->note;
    fillFileNote(ctx);
    note.handle = ctx->outputHandle;
    // The run-after-extract bit is removed from the reported attributes and passed instead as
    // count 1 or 0.
    const uint16_t attributes = get16(ctx->fileEntry + 14);
    note.attributes = attributes & uint16_t(~kAttrRunAfterExtract);
    note.count = (attributes & kAttrRunAfterExtract) ? 1 : 0;
    // An answer of -1 aborts, 0 reports a target-file error, and any other value is success.
    int answer = ctx->notify(notifyCloseFileInfo, &note);
    if (answer == -1) return fail(ctx, cabErrUserAbort);
    // The handle is cleared even when the answer is 0, so extractFile never closes it a second
    // time.
    ctx->outputHandle = -1; // the caller closed it
    return answer != 0 || fail(ctx, cabErrTargetFile);
}

bool copyFileData(CabContext *ctx) {
    // remaining starts as the file's size and position as its offset in the folder's uncompressed
    // data; both advance together as slices are written.
    uint32_t remaining = get32(ctx->fileEntry);
    uint32_t position = get32(ctx->fileEntry + 4);
    if (remaining == 0) return true;
    // Blocks are only ever loaded forward, so a file starting before the loaded block clears the
    // current folder before selectFolder runs.
    if (position < ctx->blockStart) ctx->currentFolder = kNoFolder;
    if (!selectFolder(ctx, get16(ctx->fileEntry + 8))) return false;
    // Skips blocks ending at or before the file's start. With 32768-byte blocks from 0 and
    // position 40000, one block is loaded and the loop stops at blockStart 32768.
    while (ctx->blockStart + blockUncompressed(ctx) <= position)
        if (!loadNextBlock(ctx)) return false;
    for (;;) {
        // At offset 7232 into a 32768-byte block with 30000 bytes left, n is 25536, and the next
        // block supplies the other 4464.
        uint32_t offset = position - ctx->blockStart;
        uint32_t n = std::min<uint32_t>(blockUncompressed(ctx) - offset, remaining);
        const uint8_t *bytes = ctx->blockOutput + offset;
        if (ctx->write(ctx->outputHandle, bytes, n) != int32_t(n))
            return writtenBytesIntact(ctx, bytes, n) && fail(ctx, cabErrTargetFile);
        position += n;
        remaining -= n;
        if (remaining == 0) return true;
        if (!loadNextBlock(ctx)) return false;
    }
}

bool extractFile(CabContext *ctx) {
    // On failure the output handle is closed here if still open; a successful closeFile has
    // already set it to -1.
    if (copyFileData(ctx) && closeFile(ctx)) return true;
    if (ctx->outputHandle != -1) {
        ctx->close(ctx->outputHandle);
        ctx->outputHandle = -1;
    }
    return false;
}

bool walkEntries(CabContext *ctx) {
    if (!enumerate(ctx)) return false;
    while (ctx->entriesLeft > 0) {
        --ctx->entriesLeft;
        if (!readFileEntry(ctx)) return false;
        fillFileNote(ctx);
        const uint16_t folder = get16(ctx->fileEntry + 8);
        bool offer = false;
        // While continuing from a previous cabinet, only entries whose data came from it are
        // offered. Otherwise such entries only get a partial-file notice.
        if (isContinuedFromPrevious(folder)) {
            if (ctx->continuation) {
                offer = true;
            } else if (ctx->notify(notifyPartialFile, &ctx->note) == -1) {
                return fail(ctx, cabErrUserAbort);
            }
        } else if (ctx->continuation) {
            ctx->entriesLeft = 0; // the rest belongs to folders that begin here
        } else {
            offer = true;
        }
        if (offer) {
            int answer = ctx->notify(notifyCopyFile, &ctx->note);
            if (answer == -1) return fail(ctx, cabErrUserAbort);
            // 0 skips the file, and a skipped file running into the next cabinet is counted; any
            // other value is the output handle.
            if (answer == 0) {
                if (folder == kContinuedToNext || folder == kContinuedBoth) ++ctx->skippedContinued;
            } else {
                ctx->outputHandle = answer;
                if (!extractFile(ctx)) return false;
            }
        }
        // When the count runs out, including after the continuation cutoff, the caller is asked
        // again and may supply more entries.
        if (ctx->entriesLeft == 0 && !enumerate(ctx)) return false;
    }
    return true;
}

} // namespace

int CabUnpack(CabContext *ctx, const char *cabinetName, const char *folderPath, int,
              CabNotifyFn notify, CabDecryptFn decrypt, void *user) {
    // The unnamed int is ignored, and state from an earlier call is reset before the cabinet
    // opens.
    ctx->user = user;
    ctx->notify = notify;
    ctx->decrypt = decrypt;
    ctx->skippedContinued = 0;
    ctx->continuation = false;
    ctx->currentFolder = kNoFolder;
    // The folder path must leave room for a name in the path buffers.
    size_t folderLength = folderPath ? std::strlen(folderPath) : 0;
    if (folderLength >= kPathBuffer) return fail(ctx, cabErrCabinetNotFound), 0;
    // Copies folderLength + 1 bytes so the terminator comes along; a null path becomes an empty
    // string.
    std::memcpy(ctx->folderPath, folderPath ? folderPath : "", folderLength + 1);
    bool ok = openCabinet(ctx, cabinetName, false, 0, 0) && walkEntries(ctx);
    // The cabinet is closed whether or not opening and the walk succeeded.
    closeCabinet(ctx);
    return ok ? 1 : 0;
}
