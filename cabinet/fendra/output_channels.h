// Outputs that the cabinet reader writes into through handles of their own:
// a file being written, a caller's sink (standard output) or nothing (when
// only testing). The reader treats every answer to a copy request other than
// 0 and -1 as a handle, so channels use handles below -1, and the session's
// write and close callbacks route them here; other handles are descriptors.
//
// A channel refuses bytes beyond the size its entry declared, so no entry
// can produce more than it announced.
#pragma once

#include <cstdint>
#include <memory>

class OutputChannel {
public:
    explicit OutputChannel(uint32_t declaredSize) : left_(declaredSize) {}
    virtual ~OutputChannel() = default;

    // Takes the bytes; false when they cannot be taken.
    virtual bool take(const uint8_t *data, uint32_t size) = 0;

    // The bytes within the declared size go to take(); false beyond it.
    bool write(const uint8_t *data, uint32_t size);

private:
    uint64_t left_;
};

namespace channels {

// Makes the channel reachable through the returned handle (always < -1).
int attach(std::unique_ptr<OutputChannel> channel);

// Takes the channel back from its handle (nullptr for an unknown handle).
std::unique_ptr<OutputChannel> detach(int handle);

// The reader's write and close callbacks: channels for handles below -1,
// descriptors otherwise. Closing a channel through close() abandons it: the
// reader closes an output itself only when the entry failed.
int32_t write(int handle, const void *buffer, uint32_t count);
int close(int handle);

} // namespace channels
