/*
 * Maps handles below -1 to output channels in a per-thread slot table. attach fills the first free
 * slot, write keeps each channel within its declared size, and detach or close empties the slot
 * for reuse.
 */
#include "output_channels.h"

#include "posix_host.h"

#include <vector>

bool OutputChannel::write(const uint8_t *data, uint32_t size) {
    // A write that would pass the declared size is refused whole, and left_ is left unchanged.
    if (size > left_) return false;
    left_ -= size;
    return take(data, size);
}

namespace channels {

namespace {

// Slot i holds the channel of handle -2 - i. One extraction runs per thread.
thread_local std::vector<std::unique_ptr<OutputChannel>> t_slots;

size_t slotOf(int handle) {
    // Handle -2 maps to slot 0, and -5 maps to slot 3.
    return size_t(-2 - int64_t(handle));
}

} // namespace

int attach(std::unique_ptr<OutputChannel> channel) {
    size_t slot = 0;
    while (slot < t_slots.size() && t_slots[slot])
        ++slot;
    if (slot == t_slots.size()) t_slots.emplace_back();
    t_slots[slot] = std::move(channel);
    return -2 - int(slot);
}

std::unique_ptr<OutputChannel> detach(int handle) {
    if (handle >= -1 || slotOf(handle) >= t_slots.size()) return nullptr;
    return std::move(t_slots[slotOf(handle)]);
}

int32_t write(int handle, const void *buffer, uint32_t count) {
    if (handle >= -1) return posixhost::write(handle, buffer, count);
    if (slotOf(handle) >= t_slots.size() || !t_slots[slotOf(handle)]) return -1;
    OutputChannel &channel = *t_slots[slotOf(handle)];
    return channel.write(static_cast<const uint8_t *>(buffer), count) ? int32_t(count) : -1;
}

int close(int handle) {
    if (handle >= -1) return posixhost::close(handle);
    return detach(handle) ? 0 : -1;
}

} // namespace channels
