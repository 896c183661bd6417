// The reader context and the internal steps shared by the reader's source
// files. Not part of the public interface.
#pragma once

#include "cab_format.h"
#include "cab_reader.h"
#include "decompressor.h"

constexpr uint32_t kNoFolder = 0xFFFF;
constexpr uint16_t kSizeUnknown = 0xFFFF; // folder-entry and block-header sizes only
constexpr uint32_t kPathBuffer = 256;     // bytes, with the terminating zero

struct CabContext {
    CabError *error;
    CabAllocFn alloc;
    CabFreeFn free;
    CabOpenFn open;
    CabReadFn read;
    CabWriteFn write;
    CabCloseFn close;
    CabSeekFn seek;
    DecompressorFiles files; // the five file callbacks, for Quantum and LZX
    int32_t processorType;

    CabNotifyFn notify;
    CabDecryptFn decrypt;
    void *user;

    int headerHandle; // header and file entries
    int dataHandle;   // folder entries and data blocks
    int outputHandle; // file being extracted, -1 when none

    // The host's views of the data handle, nullptr when it has none.
    // Whether the current data handle is viewed is decided at its first seek.
    const CabViewCallbacks *views;
    bool sourceChosen;
    bool viewing;

    // The data window: bytes [windowStart, windowStart + windowFill) of the
    // cabinet, at windowBytes. Read, they lie in `window` (kDataWindow bytes,
    // allocated at the first use) and the data handle stands at their end;
    // viewed, they lie where the host shows them. dataAt is the position of
    // the next byte taken (viewed, it may lie outside the window: the next
    // take moves the window).
    uint8_t *window;
    const uint8_t *windowBytes;
    uint64_t windowStart;
    uint32_t windowFill;
    uint64_t dataAt;

    uint8_t header[cabfmt::kHeaderSize];
    int64_t folderEntriesAt;

    // Known once the first cabinet with reserve sizes was opened. A flag of
    // its own: every 16-bit value, 0xFFFF too, is a size a cabinet may give,
    // and a marker taken from them would make that size go unread.
    bool headerReserveKnown;
    uint16_t headerReserveSize;
    uint8_t *headerReserve;
    uint16_t folderEntrySize;
    uint8_t *folderEntry;
    uint16_t blockHeaderSize;
    uint8_t *blockHeader;

    uint8_t fileEntry[cabfmt::kFileEntrySize];
    char fileName[kPathBuffer];
    char previousCabinet[kPathBuffer];
    char previousDisk[kPathBuffer];
    char nextCabinet[kPathBuffer];
    char nextDisk[kPathBuffer];
    char folderPath[kPathBuffer];
    char cabinetPath[kPathBuffer];

    uint32_t currentFolder;
    uint16_t blocksLeft;
    uint32_t blockStart;

    uint16_t entriesLeft;
    uint16_t skippedContinued;
    bool continuation;

    uint16_t compressionType;
    void *decompressor;
    uint8_t *compressed;
    uint32_t compressedSize;
    uint8_t *uncompressed;
    uint32_t uncompressedSize;
    // The current block's compressed bytes (in the window, or in
    // `compressed`) and its decoded bytes (in `uncompressed`, or the stored
    // bytes where they lie).
    const uint8_t *blockInput;
    const uint8_t *blockOutput;

    CabNotification note;
    CabDecryptRecord decryptRecord;
};

// Records an error and returns false, so that steps read `return fail(...)`.
bool fail(CabContext *ctx, int code, int32_t detail = 0);

// Reads exactly count bytes (retrying short reads); false when fewer came.
bool readFull(CabContext *ctx, int handle, void *buffer, uint32_t count);

// Header fields of the current cabinet.
inline uint16_t headerField16(const CabContext *ctx, uint32_t offset) {
    return cabfmt::get16(ctx->header + offset);
}

// The data handle as a byte source, viewed or read ahead into the window
// (cab_data.cpp). Every failure is recorded: cabErrCorruptCabinet when the
// cabinet does not hold the bytes (with cabDetailUnreadable when they could
// not be read where they were viewed).
bool dataSeek(CabContext *ctx, uint32_t position);
bool dataRead(CabContext *ctx, void *buffer, uint32_t count);
// count bytes (at most kCabBlockMax plus a reserve) at the data position, in
// place in the window, and the position moved past them; nullptr when the
// cabinet does not hold them. Viewed bytes are trusted only once dataIntact
// said so after their use.
const uint8_t *dataInPlace(CabContext *ctx, uint32_t count);
// Whether every byte taken so far was truly read; records the failure.
bool dataIntact(CabContext *ctx);
// After a failed write of count bytes that may lie in a view: whether they
// were all still readable; records the failure when not.
bool writtenBytesIntact(CabContext *ctx, const uint8_t *bytes, uint32_t count);
void forgetDataWindow(CabContext *ctx); // when the data handle closes
void freeDataWindow(CabContext *ctx);

// Opening cabinets (cab_open.cpp). expectSet: check set ID and index.
bool openCabinet(CabContext *ctx, const char *name, bool expectSet, uint16_t setId,
                 uint16_t cabinetIndex);
bool readName(CabContext *ctx, char *name);
void closeCabinet(CabContext *ctx, bool *closeFailed = nullptr);

// Folders, blocks and decompressors (cab_folder.cpp, cab_decompressor.cpp).
bool selectFolder(CabContext *ctx, uint32_t index);
bool loadNextBlock(CabContext *ctx);
bool selectDecompressor(CabContext *ctx, uint16_t type);
bool releaseDecompressor(CabContext *ctx);
void freeBlockBuffers(CabContext *ctx); // both block buffers (which may be one)
bool resetDecompressor(CabContext *ctx);
bool decompressBlock(CabContext *ctx, uint32_t *produced);

// Current block's header fields.
inline uint16_t blockCompressed(const CabContext *ctx) {
    return cabfmt::get16(ctx->blockHeader + 4);
}
inline uint16_t blockUncompressed(const CabContext *ctx) {
    return cabfmt::get16(ctx->blockHeader + 6);
}

// Reads the next file entry and its name through the header handle.
bool readFileEntry(CabContext *ctx);
