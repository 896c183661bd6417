/*
 * Connects an EntrySelection to an extraction session through two callbacks, and writes accepted
 * entry bytes to a descriptor.
 */
#include "entry_selection.h"

#include "common/write_all.h"

void selectEntries(EntrySelection &selection, ExtractOptions &options) {
    // Both lambdas hold selection by reference, which is why it must outlive the session. Names
    // are decoded with the entry's attributes.
    options.entryName = [&selection](const EntryInfo &entry) {
        return selection.names.decode(entry.name, entry.attributes);
    };
    // Without patterns no filter is installed and options.filter is left as it was.
    if (selection.patterns.empty()) return;
    options.filter = [&selection](const EntryInfo &entry) {
        return selection.patterns.matches(selection.names.decode(entry.name, entry.attributes));
    };
}

bool DescriptorSink::write(const uint8_t *data, size_t size) {
    // A short write counts as failure.
    return vorn::io::writeAll(fd_, data, size) == size;
}
