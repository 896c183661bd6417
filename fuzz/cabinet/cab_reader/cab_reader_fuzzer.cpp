// The cabinet reader over one cabinet held in memory: header, folder and file
// entries, data blocks and every decoder the folders name. Every file offered
// is extracted into a sink; a request for a next cabinet is refused.
#include "cab_reader.h"
#include "fuzz_host.h"

namespace {

int notify(int kind, CabNotification *note) {
    switch (kind) {
    case notifyCopyFile:
        return fuzzhost::openSink();
    case notifyCloseFileInfo:
        fuzzhost::close(note->handle);
        return 1;
    case notifyNeedCabinet:
        return -1;
    default:
        return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemoryFs fs;
    fs.files["c.cab"].assign(data, data + size);
    fuzzhost::unpackAndCheck(fs, "c.cab", notify);
    return 0;
}
