// zlib as the peer of the decoder benchmarks: the payload as one raw deflate
// stream at zlib's default level, and its inflation timed the way a cabinet
// reader would consume it (32 KB of output at a time).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// The raw deflate stream (no zlib header) of `data` at the default level.
std::vector<uint8_t> deflateStream(const std::vector<uint8_t> &data);

// Inflates `stream` (which must give `size` bytes) once per iteration.
void inflateStreamBench(benchmark::State &state, const std::vector<uint8_t> &stream, size_t size);
