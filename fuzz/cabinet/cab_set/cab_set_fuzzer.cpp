// The cabinet reader over a set of two cabinets: the input is the length of
// the first cabinet (32-bit little-endian), the first cabinet "set1.cab" and
// the second "set2.cab". Continued files, split blocks and the checks between
// cabinets of a set are exercised; a third cabinet is never found.
#include "cab_reader.h"
#include "fuzz_host.h"

#include <algorithm>

namespace {

int notify(int kind, CabNotification *note) {
    switch (kind) {
    case notifyCopyFile:
        return fuzzhost::openSink();
    case notifyCloseFileInfo:
        fuzzhost::close(note->handle);
        return 1;
    case notifyNeedCabinet:
        // Retry once with what the header names, then give up.
        return note->errorCode != 0 ? -1 : 0;
    default:
        return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    size_t first = data[0] | (data[1] << 8) | (data[2] << 16) | (size_t(data[3]) << 24);
    data += 4;
    size -= 4;
    first = std::min(first, size);
    MemoryFs fs;
    fs.files["set1.cab"].assign(data, data + first);
    fs.files["set2.cab"].assign(data + first, data + size);
    fuzzhost::unpackAndCheck(fs, "set1.cab", notify);
    return 0;
}
