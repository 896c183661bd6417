// The payloads that every decoder benchmark measures, so that figures of
// different methods compare on the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class BenchPayload { Text, Executable, Random };

// Name for reports: "text", "executable", "random".
const char *benchPayloadName(BenchPayload kind);

// The payload's bytes (about `size` bytes, the same on every call and run).
// Text: English-like prose from a fixed word list and seed. Executable: the
// running benchmark program's own file, repeated as needed. Random: bytes of
// a fixed-seed generator (incompressible).
const std::vector<uint8_t> &benchPayloadBytes(BenchPayload kind, size_t size = 4u << 20);

// All three kinds, in report order.
inline constexpr BenchPayload kBenchPayloads[] = {BenchPayload::Text, BenchPayload::Executable,
                                                  BenchPayload::Random};
