// The cabinet reader over one cabinet held in memory: header, folder and file
// entries, data blocks and every decoder the folders name. Every file offered
// is extracted into a sink; a request for a next cabinet is refused.
#include "cab_reader.h"
#include "fuzz_host.h"

#include <cstdlib>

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
    CabError error{};
    CabContext *context =
        CabMakeContext(fuzzhost::guardedAlloc, MemoryFs::release, fuzzhost::open, fuzzhost::read,
                       fuzzhost::write, fuzzhost::close, fuzzhost::seek, 1, &error);
    if (!context) std::abort();
    int handle = MemoryFs::open("c.cab", cabOpenReadOnly, 0);
    CabinetInfo info{};
    CabIsCabinet(context, handle, &info);
    MemoryFs::close(handle);
    CabUnpack(context, "c.cab", "", 0, notify, nullptr, nullptr);
    CabFreeContext(context);
    // Whatever happened, nothing may be left behind.
    if (fs.liveAllocations() != 0 || fs.openHandles() != 0) std::abort();
    return 0;
}
