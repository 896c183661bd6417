// Names and short descriptions of the reader's error codes.
#include "cab_reader.h"

namespace {

// Pairs the symbolic name of an error code with its one-line description; a code selects its pair
// by indexing kErrors.
struct ErrorText {
    const char *name;
    const char *description;
};

// An entry's position is its code, so the entries follow CabErrorCode from 0 to 11 and a new code
// must be added at its own numeric position.
constexpr ErrorText kErrors[] = {
    {"cabErrNone", "no error"},
    {"cabErrCabinetNotFound", "the cabinet file cannot be opened"},
    {"cabErrNotACabinet", "the file is not a cabinet"},
    {"cabErrUnknownVersion", "the cabinet format version is not supported"},
    {"cabErrCorruptCabinet", "the cabinet is corrupt"},
    {"cabErrAllocFail", "out of memory"},
    {"cabErrBadCompressionType", "unknown compression type"},
    {"cabErrDecompressFail", "the data cannot be decompressed"},
    {"cabErrTargetFile", "an output file cannot be written"},
    {"cabErrReserveMismatch", "the cabinets of the set have different reserve sizes"},
    {"cabErrWrongCabinet", "the next cabinet does not belong to this set"},
    {"cabErrUserAbort", "extraction was aborted"},
};

// Bounds check against the table's length: code 12 or -1 gives nullptr, which the two public
// functions turn into their unknown texts.
const ErrorText *lookup(int code) {
    return code >= 0 && code < int(sizeof kErrors / sizeof kErrors[0]) ? &kErrors[code] : nullptr;
}

} // namespace

const char *CabErrorName(int code) {
    const ErrorText *text = lookup(code);
    return text ? text->name : "cabErrUnknown";
}

const char *CabErrorDescription(int code) {
    const ErrorText *text = lookup(code);
    return text ? text->description : "unknown error";
}
