// Runs the cabinet reader over a MemoryFs and records what it reports.
// By default every offered file is extracted to "out/<name>" in the memory
// file system, close requests succeed, and a missing next cabinet ends the
// walk (-1 once the record carries an error); a hook may answer instead.
#pragma once

#include "cab_reader.h"
#include "memory_fs.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ReaderEvent {
    int kind;
    std::string string1; // file name, or next cabinet name
    int32_t count;
    uint16_t folderIndex;
    uint16_t attributes;
    uint16_t cabinetIndex;
    int32_t errorCode;
};

class ReaderHarness {
public:
    explicit ReaderHarness(MemoryFs &fs, int32_t processorType = 1);
    ~ReaderHarness();
    ReaderHarness(const ReaderHarness &) = delete;
    ReaderHarness &operator=(const ReaderHarness &) = delete;

    // Answers a notification instead of the default when it returns a value.
    std::function<std::optional<int>(int kind, CabNotification &note)> hook;
    CabDecryptFn decrypt = nullptr;

    // One CabUnpack on the harness's context; true when it returned 1.
    bool unpack(const std::string &cabinet, const std::string &folder = "");

    // The files extracted so far, by name in the cabinet.
    std::map<std::string, std::vector<uint8_t>> extracted() const;
    std::vector<std::string> namesOf(int kind) const;

    CabContext *context = nullptr;
    CabError error{};
    std::vector<ReaderEvent> events;

private:
    static int notify(int kind, CabNotification *note);
    MemoryFs &fs_;
};

// Outcome of one unpack of a single cabinet with a fresh context, for
// table-driven failure tests; leaks are counted after the context is freed.
struct UnpackOutcome {
    int code = cabErrNone; // cabErrNone when CabUnpack returned 1
    int32_t detail = 0;
    size_t liveAllocations = 0;
    size_t openHandles = 0;
    size_t liveViews = 0;
};
// viewed: the reader uses the memory file's views instead of reading.
UnpackOutcome unpackOutcome(const std::vector<uint8_t> &cabinet, bool viewed = false);

// True when the MSZIP decoder is built in (its size query answers).
bool mszipAvailable();
