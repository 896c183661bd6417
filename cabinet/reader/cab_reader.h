// The cabinet reader: walks the file entries of a cabinet (and of following
// cabinets of a set as far as continued files need), decompresses folder data
// through the decompressor interface and hands every byte of an accepted file
// to the caller's output handle. All memory and file access goes through the
// callbacks given to CabMakeContext; every decision about a file is taken by
// the caller's notification callback.
//
// Operations return 1 for success and 0 for failure; on failure the caller's
// CabError record holds the reason.
#pragma once

#include "cab_callbacks.h"
#include "decompressor.h"

#include <cstdint>

// Error codes recorded in CabError::code.
enum CabErrorCode : int {
    cabErrNone = 0,
    cabErrCabinetNotFound = 1, // a cabinet cannot be opened (or its path is too long)
    cabErrNotACabinet = 2,
    cabErrUnknownVersion = 3, // detail = the version found
    cabErrCorruptCabinet = 4,
    cabErrAllocFail = 5,
    cabErrBadCompressionType = 6,
    cabErrDecompressFail = 7,
    cabErrTargetFile = 8,
    cabErrReserveMismatch = 9,
    cabErrWrongCabinet = 10,
    cabErrUserAbort = 11,
};

// Name ("cabErrCorruptCabinet") and a short English description of a code;
// unknown codes give "cabErrUnknown" and "unknown error".
const char *CabErrorName(int code);
const char *CabErrorDescription(int code);

// Filled by the reader when an operation fails; never cleared by it.
struct CabError {
    int32_t code;
    int32_t detail;   // the version found for cabErrUnknownVersion, see below, else 0
    int32_t errorSet; // true once any code was recorded
};

// CabError::detail of a cabErrCorruptCabinet: the cabinet's bytes could not
// be read where the host showed them (the file shrank, or its medium failed,
// while it was read).
constexpr int32_t cabDetailUnreadable = 1;

// Result of CabIsCabinet.
struct CabinetInfo {
    uint32_t cabinetSize;
    uint16_t folderCount;
    uint16_t fileCount;
    uint16_t setId;
    uint16_t cabinetIndex;
    int32_t hasReserve;  // 1 or 0
    int32_t hasPrevious; // flag bit 0x0001 as found
    int32_t hasNext;     // flag bit 0x0002 as found (2 or 0): test for non-zero
};

enum CabNotificationKind : int {
    notifyCabinetInfo = 0,   // a cabinet was opened
    notifyPartialFile = 1,   // an entry continued from a previous cabinet (not extracted)
    notifyCopyFile = 2,      // answer -1 abort, 0 skip, or an output handle
    notifyCloseFileInfo = 3, // the file is complete; the caller closes the handle
    notifyNeedCabinet = 4,   // the next cabinet must be opened; errorCode from the last try
    notifyEnumerate = 5,     // before the first entry and whenever no entries are left
};

struct CabNotification {
    int32_t count;         // file size (1, 2), run flag (3), next-entry position (5)
    char *string1;         // file name (1, 2, 3), next cabinet name (0, 4)
    char *string2;         // previous cabinet (1, 2), next disk (0, 4)
    char *string3;         // previous disk (1, 2), cabinet folder path buffer of 256 bytes (0, 4)
    void *user;            // the value given to CabUnpack
    int32_t handle;        // output handle (3)
    uint16_t date;         // (1, 2, 3)
    uint16_t time;         // (1, 2, 3)
    uint16_t attributes;   // (1, 2, 3); bit 0x40 removed for kind 3
    uint16_t setId;        // (0, 4, 5)
    uint16_t cabinetIndex; // current (0), expected next (4)
    uint16_t folderIndex;  // entry's folder or marker (1, 2, 3), entries left (5)
    int32_t errorCode;     // (4) error of the previous attempt, 0 on the first
};

// The notification callback: kind and record -> answer (see the kinds).
typedef int (*CabNotifyFn)(int kind, CabNotification *record);

enum CabDecryptKind : int {
    decryptNewCabinet = 0,
    decryptNewFolder = 1,
    decryptDataBlock = 2,
};

struct CabDecryptRecord {
    int32_t kind;
    void *user;
    union {
        struct {
            void *reserve; // header reserve area, nullptr when none
            uint16_t reserveSize;
            uint16_t setId;
            int32_t cabinetIndex;
        } cabinet;
        struct {
            void *reserve; // folder reserve area, nullptr when none
            uint16_t reserveSize;
            uint16_t folderIndex;
        } folder;
        struct {
            void *reserve; // data reserve area, nullptr when none
            uint16_t reserveSize;
            void *data;           // the block's bytes in the compressed buffer (may be changed)
            uint16_t dataSize;    // for the second part of a split block: the joined length
            int32_t split;        // true for both parts of a split block
            uint16_t partialSize; // bytes of the first part already in the buffer
        } block;
    };
};

// Optional decryption hook: -1 aborts, anything else continues.
typedef int (*CabDecryptFn)(CabDecryptRecord *record);

struct CabContext;

// Makes a context; nullptr (error 5 recorded) when it cannot be allocated.
CabContext *CabMakeContext(CabAllocFn alloc, CabFreeFn free, CabOpenFn open, CabReadFn read,
                           CabWriteFn write, CabCloseFn close, CabSeekFn seek,
                           int32_t processorType, CabError *error);

// Reads 36 bytes from the handle's position and tells whether they begin a
// cabinet of the supported version; fills info on success.
int CabIsCabinet(CabContext *context, int handle, CabinetInfo *info);

// Extracts from the cabinet folderPath + cabinetName (no separator is
// inserted). flags is reserved (0). decrypt and user may be null.
int CabUnpack(CabContext *context, const char *cabinetName, const char *folderPath, int flags,
              CabNotifyFn notify, CabDecryptFn decrypt, void *user);

// Gives the decompressors a typed way to a scratch file (Quantum pages its
// window through one when the window cannot be allocated). Without it they
// ask the open callback for the name "*".
void CabSetScratchFile(CabContext *context, CabOpenScratchFn openScratch);

// Optional, for hosts that hold a handle's bytes in memory already (a mapped
// file): the reader then uses them where they lie instead of reading a copy.
// Without these callbacks the reader reads.
struct CabViewCallbacks {
    // The handle's bytes from offset on, at least count of them (count may be
    // 0); *available says how many follow there in all. They stay valid until
    // the next call for the handle or its end(). nullptr when the handle
    // cannot be viewed or does not hold the bytes.
    const uint8_t *(*view)(int handle, uint64_t offset, uint32_t count, uint32_t *available);
    // 1 while every byte that the handle's views showed was read from the
    // file; 0 once some could not be (the file shrank, or its medium failed,
    // while it was viewed): those read as zeros, and nothing shown since the
    // last check may be trusted.
    int (*intact)(int handle);
    // The reader is done with the handle's views; called before it closes the
    // handle.
    void (*end)(int handle);
};

// Lets the reader use the data of the cabinets where the host holds them
// (see CabViewCallbacks) instead of reading it; nullptr: read. The callbacks
// must outlive the context.
void CabSetViews(CabContext *context, const CabViewCallbacks *views);

// Releases the decompressor, the buffers, open cabinet handles and the
// context. Always 1.
int CabFreeContext(CabContext *context);

// The compression type of a folder of the cabinet being walked, for callers
// that describe entries (listings). Valid only inside a notification while a
// cabinet is open; folderIndex may be an entry's continuation marker. Leaves
// the reader's positions unchanged. 1 on success, 0 otherwise.
int CabGetFolderType(CabContext *context, uint32_t folderIndex, uint16_t *compressionType);
