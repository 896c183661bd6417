// The payloads that every decoder benchmark measures, so that figures of
// different methods compare on the same bytes. Text and code are real files
// of this machine, chosen by a fixed rule so that runs compare; nothing is
// generated or repeated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class BenchPayload { Text, Code, Random };

// Name for reports: "text", "code", "random".
const char *benchPayloadName(BenchPayload kind);

// Every payload is this long unless a benchmark asks for less.
inline constexpr size_t kBenchPayloadSize = 16u << 20;

// The first `size` bytes of the payload (the same on every call and run on
// one machine). Text: the regular files under /usr/include (the system's C
// and C++ headers), concatenated in byte order of their paths. Code: the
// distinct shared libraries under /usr/lib/x86_64-linux-gnu (ELF files named
// *.so*), concatenated in path order. Both skip a file met before under
// another name (hard link) or with the same bytes. Random: bytes of a
// fixed-seed generator (incompressible). Throws when the machine has too few
// such files.
const std::vector<uint8_t> &benchPayloadBytes(BenchPayload kind, size_t size = kBenchPayloadSize);

// All three kinds, in report order.
inline constexpr BenchPayload kBenchPayloads[] = {BenchPayload::Text, BenchPayload::Code,
                                                  BenchPayload::Random};
