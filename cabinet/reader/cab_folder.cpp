// Folders and data blocks: selecting a folder, loading blocks (joining the
// two parts of a split block), verifying checksums, and following a folder
// into the next cabinet of a set.
#include "cab_context.h"

#include <cstring>

using namespace cabfmt;

namespace {

bool sendDecryptBlock(CabContext *ctx, uint32_t at, bool split) {
    if (!ctx->decrypt) return true;
    CabDecryptRecord &rec = ctx->decryptRecord;
    rec.kind = decryptDataBlock;
    rec.user = ctx->user;
    uint16_t reserveSize = uint16_t(ctx->blockHeaderSize - kBlockHeaderSize);
    rec.block.reserve = reserveSize ? ctx->blockHeader + kBlockHeaderSize : nullptr;
    rec.block.reserveSize = reserveSize;
    rec.block.data = ctx->compressed + at;
    rec.block.dataSize = blockCompressed(ctx);
    rec.block.split = split;
    rec.block.partialSize = uint16_t(at);
    return ctx->decrypt(&rec) != -1 || fail(ctx, cabErrUserAbort);
}

// Reads one block (header and data) to compressed-buffer offset `at`. A
// whole block (not a part of a split one) without a decryption hook, which
// may change its bytes, is used where it lies in the data window.
bool readBlock(CabContext *ctx, uint32_t at, bool split) {
    if (!dataRead(ctx, ctx->blockHeader, ctx->blockHeaderSize)) return false;
    const uint32_t count = blockCompressed(ctx);
    split = split || blockUncompressed(ctx) == 0;
    if (at + count > ctx->compressedSize) return fail(ctx, cabErrCorruptCabinet);
    const uint8_t *data = nullptr;
    if (split || ctx->decrypt) {
        if (!dataRead(ctx, ctx->compressed + at, count)) return false;
        data = ctx->compressed + at;
        ctx->blockInput = ctx->compressed;
    } else if ((data = dataInPlace(ctx, count))) {
        ctx->blockInput = data;
    } else {
        return false;
    }
    const uint32_t stored = get32(ctx->blockHeader);
    // A mismatch over viewed bytes that could not be read is a read failure.
    if (stored != 0 &&
        stored != blockChecksum(ctx->blockHeader + 4, ctx->blockHeaderSize - 4u, data, count))
        return dataIntact(ctx) && fail(ctx, cabErrCorruptCabinet);
    put16(ctx->blockHeader + 4, uint16_t(at + count));
    return sendDecryptBlock(ctx, at, split);
}

// Reads folder entry `index` and moves the data handle to its first block.
bool readFolderEntry(CabContext *ctx, uint32_t index) {
    ctx->currentFolder = index;
    const int64_t at = ctx->folderEntriesAt + int64_t(index) * ctx->folderEntrySize;
    if (at > int64_t(UINT32_MAX)) return fail(ctx, cabErrCorruptCabinet);
    if (!dataSeek(ctx, uint32_t(at))) return false;
    if (!dataRead(ctx, ctx->folderEntry, ctx->folderEntrySize)) return false;
    if (!dataSeek(ctx, get32(ctx->folderEntry))) return false;
    ctx->blocksLeft = get16(ctx->folderEntry + 4);
    return true;
}

bool sendDecryptFolder(CabContext *ctx) {
    if (!ctx->decrypt) return true;
    CabDecryptRecord &rec = ctx->decryptRecord;
    rec.kind = decryptNewFolder;
    rec.user = ctx->user;
    uint16_t reserveSize = uint16_t(ctx->folderEntrySize - kFolderEntrySize);
    rec.folder.reserve = reserveSize ? ctx->folderEntry + kFolderEntrySize : nullptr;
    rec.folder.reserveSize = reserveSize;
    rec.folder.folderIndex = uint16_t(ctx->currentFolder);
    return ctx->decrypt(&rec) != -1 || fail(ctx, cabErrUserAbort);
}

// Closes the current cabinet and opens the next one of the set, asking the
// caller (notifyNeedCabinet) before every attempt; then skips to the new
// cabinet's entry of the file being extracted.
bool moveToNextCabinet(CabContext *ctx) {
    // Data that runs past the last block of a cabinet without a successor is
    // corrupt; asking the caller for a nameless cabinet could never succeed.
    if (!(headerField16(ctx, kOffFlags) & kFlagNext)) return fail(ctx, cabErrCorruptCabinet);
    CabNotification &note = ctx->note;
    const uint16_t setId = headerField16(ctx, kOffSetId);
    const uint16_t nextIndex = uint16_t(headerField16(ctx, kOffCabinetIndex) + 1);
    // The names are kept aside: opening the next cabinet overwrites them.
    char nextCabinet[kPathBuffer], nextDisk[kPathBuffer];
    std::memcpy(nextCabinet, ctx->nextCabinet, kPathBuffer);
    std::memcpy(nextDisk, ctx->nextDisk, kPathBuffer);
    note.errorCode = 0;
    for (;;) {
        note.string1 = nextCabinet;
        note.string2 = nextDisk;
        note.string3 = ctx->folderPath;
        note.setId = setId;
        note.cabinetIndex = nextIndex;
        note.user = ctx->user;
        bool closeFailed = false;
        closeCabinet(ctx, &closeFailed);
        if (closeFailed) return fail(ctx, cabErrCorruptCabinet);
        if (ctx->notify(notifyNeedCabinet, &note) == -1) return fail(ctx, cabErrUserAbort);
        ctx->folderPath[kPathBuffer - 1] = 0; // the caller may have rewritten it
        if (openCabinet(ctx, nextCabinet, true, setId, nextIndex) && readFolderEntry(ctx, 0)) break;
        if (ctx->error->code == cabErrUserAbort) return false;
        note.errorCode = ctx->error->code;
    }
    ++ctx->skippedContinued;
    while (ctx->skippedContinued > 0) {
        if (ctx->entriesLeft == 0) return fail(ctx, cabErrCorruptCabinet);
        --ctx->entriesLeft;
        --ctx->skippedContinued;
        if (!readFileEntry(ctx)) return false;
    }
    ctx->continuation = true;
    return true;
}

} // namespace

bool loadNextBlock(CabContext *ctx) {
    ctx->blockStart += blockUncompressed(ctx);
    if (ctx->blocksLeft == 0 && !moveToNextCabinet(ctx)) return false;
    if (ctx->blocksLeft == 0) return fail(ctx, cabErrCorruptCabinet);
    --ctx->blocksLeft;
    if (!readBlock(ctx, 0, false)) return false;
    if (blockUncompressed(ctx) == 0) {
        const uint32_t partial = blockCompressed(ctx);
        if (!moveToNextCabinet(ctx)) return false;
        if (ctx->blocksLeft == 0) return fail(ctx, cabErrCorruptCabinet);
        if (!readBlock(ctx, partial, true)) return false;
        --ctx->blocksLeft;
    }
    uint32_t produced = 0;
    // Bytes used in place were checked and decoded; only now may the
    // checksum's verdict and the output be trusted.
    const bool decoded = decompressBlock(ctx, &produced);
    if (!dataIntact(ctx) || !decoded) return false;
    return produced == blockUncompressed(ctx) || fail(ctx, cabErrDecompressFail);
}

bool selectFolder(CabContext *ctx, uint32_t index) {
    if (ctx->continuation) return true;
    const uint16_t folderCount = headerField16(ctx, kOffFolderCount);
    if (index == kContinuedToNext || index == kContinuedBoth) index = folderCount - 1u;
    if (index == ctx->currentFolder) return true;
    // An entry naming a folder the cabinet does not have is corrupt.
    if (index >= folderCount) return fail(ctx, cabErrCorruptCabinet);
    if (!resetDecompressor(ctx)) return false;
    if (!readFolderEntry(ctx, index)) return false;
    if (!selectDecompressor(ctx, get16(ctx->folderEntry + 6))) return false;
    if (!sendDecryptFolder(ctx)) return false;
    if (!loadNextBlock(ctx)) return false;
    ctx->blockStart = 0;
    return true;
}
