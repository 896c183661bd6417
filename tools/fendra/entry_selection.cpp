#include "entry_selection.h"

#include <cerrno>
#include <unistd.h>

void selectEntries(EntrySelection &selection, ExtractOptions &options) {
    options.entryName = [&selection](const EntryInfo &entry) {
        return selection.names.decode(entry.name, entry.attributes);
    };
    if (selection.patterns.empty()) return;
    options.filter = [&selection](const EntryInfo &entry) {
        return selection.patterns.matches(selection.names.decode(entry.name, entry.attributes));
    };
}

bool DescriptorSink::write(const uint8_t *data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd_, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}
