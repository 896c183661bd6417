/*
 * Drives CabUnpack over an in-memory file system. The constructor builds a context whose
 * allocation and file callbacks all go to MemoryFs. unpack passes the static notify with the
 * harness as user pointer, and notify logs each notification into events before answering it.
 * Extracted files land under the "out/" prefix, which extracted() strips again. unpackOutcome
 * wraps one whole run and counts leftovers only after the harness and its context are gone.
 */
#include "reader_harness.h"

namespace {
const std::string kOut = "out/";
}

// The reader writes its failure code and detail through &error, which unpack's callers read after
// a failed run.
ReaderHarness::ReaderHarness(MemoryFs &fs, int32_t processorType) : fs_(fs) {
    context =
        CabMakeContext(MemoryFs::alloc, MemoryFs::release, MemoryFs::open, MemoryFs::read,
                       MemoryFs::write, MemoryFs::close, MemoryFs::seek, processorType, &error);
}

ReaderHarness::~ReaderHarness() {
    if (context) CabFreeContext(context);
}

bool ReaderHarness::unpack(const std::string &cabinet, const std::string &folder) {
    return CabUnpack(context, cabinet.c_str(), folder.c_str(), 0, notify, decrypt, this) == 1;
}

int ReaderHarness::notify(int kind, CabNotification *note) {
    // The harness comes back through note->user, which unpack set by passing this to CabUnpack.
    auto *self = static_cast<ReaderHarness *>(note->user);
    // Every notification is logged before the hook or the default answers, so events also holds
    // the ones a hook overrode; a null string1 is stored as an empty string.
    self->events.push_back({kind, note->string1 ? note->string1 : "", note->count,
                            note->folderIndex, note->attributes, note->cabinetIndex,
                            note->errorCode});
    if (self->hook)
        if (std::optional<int> answer = self->hook(kind, *note)) return *answer;
    switch (kind) {
    case notifyCopyFile:
        // The returned memory handle receives the file's bytes; "a.txt" is written to "out/a.txt".
        return self->fs_.createForWrite(kOut + note->string1);
    case notifyCloseFileInfo:
        MemoryFs::close(note->handle);
        return 1;
    case notifyNeedCabinet:
        return note->errorCode != 0 ? -1 : 0;
    default:
        return 0;
    }
}

std::map<std::string, std::vector<uint8_t>> ReaderHarness::extracted() const {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto &[name, bytes] : fs_.files)
        if (name.compare(0, kOut.size(), kOut) == 0) out[name.substr(kOut.size())] = bytes;
    return out;
}

std::vector<std::string> ReaderHarness::namesOf(int kind) const {
    std::vector<std::string> names;
    for (const ReaderEvent &e : events)
        if (e.kind == kind) names.push_back(e.string1);
    return names;
}

UnpackOutcome unpackOutcome(const std::vector<uint8_t> &cabinet, bool viewed) {
    MemoryFs fs;
    fs.files["c.cab"] = cabinet;
    UnpackOutcome outcome;
    {
        // The inner scope destroys the harness and frees the context before the allocations,
        // handles and views are counted below.
        ReaderHarness reader(fs);
        if (viewed) CabSetViews(reader.context, MemoryFs::viewCallbacks());
        if (!reader.unpack("c.cab")) {
            outcome.code = reader.error.code;
            outcome.detail = reader.error.detail;
        }
    }
    outcome.liveAllocations = fs.liveAllocations();
    outcome.openHandles = fs.openHandles();
    outcome.liveViews = fs.liveViews();
    return outcome;
}

bool mszipAvailable() {
    uint32_t blockMax = kCabBlockMax, inputSize = 0;
    return MszipCreate(&blockMax, MemoryFs::alloc, MemoryFs::release, &inputSize, nullptr) == decOk;
}
