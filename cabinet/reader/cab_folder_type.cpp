// Looking up a folder's compression type during a walk, through the header
// handle, whose position is restored afterwards.
#include "cab_context.h"

using namespace cabfmt;

// Fails with 0 until a cabinet is open and its folder entry size has been fixed.
int CabGetFolderType(CabContext *ctx, uint32_t folderIndex, uint16_t *compressionType) {
    if (!ctx || ctx->headerHandle == -1 || ctx->folderEntrySize == kSizeUnknown) return 0;
    const uint16_t folderCount = headerField16(ctx, kOffFolderCount);
    // A file continued from the previous cabinet lies in this cabinet's first folder.
    if (folderIndex == kContinuedFromPrevious) folderIndex = 0;
    // Files running on into the next cabinet lie in the last folder: with 3 folders, 0xFFFE
    // becomes 2. With 0 folders the unsigned subtraction wraps and the check below refuses it.
    if (folderIndex == kContinuedToNext || folderIndex == kContinuedBoth)
        folderIndex = folderCount - 1u;
    if (folderIndex >= folderCount) return 0;
    // The header handle is also the walk's file entry cursor, so its position is kept and put
    // back.
    const int64_t saved = ctx->seek(ctx->headerHandle, 0, cabSeekCurrent);
    if (saved < 0) return 0;
    const int64_t at = ctx->folderEntriesAt + int64_t(folderIndex) * ctx->folderEntrySize;
    // Only the fixed part of the entry is read; the folder reserve after it is not needed for the
    // type.
    uint8_t entry[kFolderEntrySize];
    bool ok = ctx->seek(ctx->headerHandle, at, cabSeekSet) == at &&
              readFull(ctx, ctx->headerHandle, entry, sizeof entry);
    // The position is restored before the read's result is looked at, so a failed read still
    // leaves the walk where it was.
    if (ctx->seek(ctx->headerHandle, saved, cabSeekSet) != saved) return 0;
    if (!ok) return 0;
    *compressionType = get16(entry + 6);
    return 1;
}
