// The plain heap the benchmarks hand to a decoder's create call.
#pragma once

#include <cstdint>
#include <cstdlib>

inline void *benchAllocate(uint32_t size) {
    return std::malloc(size);
}

inline void benchRelease(void *memory) {
    std::free(memory);
}
