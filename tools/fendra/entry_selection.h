// What `fendra extract` takes from a cabinet set and where it goes: the
// entries whose decoded names match the patterns (all without patterns),
// written as files under their decoded names, or one after another to a
// descriptor such as standard output (-p).
#pragma once

#include "extract_session.h"
#include "name_encoding.h"
#include "name_patterns.h"

#include <string>
#include <vector>

struct EntrySelection {
    NameDecoder names;
    NamePatterns patterns;
};

// Points the session's filter and entry names at the selection, which must
// outlive the session.
void selectEntries(EntrySelection &selection, ExtractOptions &options);

// The bytes of every accepted entry, in cabinet order, to a descriptor.
class DescriptorSink : public EntrySink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    bool write(const uint8_t *data, size_t size) override;

private:
    int fd_;
};
