// Compression methods by the names users give them, as the packaging tool and
// `fendra create` take them after `-m`/`--method`:
//
//   "stored", "mszip", "lzx:15" .. "lzx:21", "quantum:10" .. "quantum:21"
//
// The number after the colon is the window's exponent (lzx:21 keeps 2 MB of
// history). A name maps to the folder's 16-bit compression type, which is what
// CabFolderSpec::compressionType holds; the writer compresses every method it
// names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cabwriter {

constexpr uint16_t kTypeStored = 0x0000;
constexpr uint16_t kTypeMszip = 0x0001;
// Quantum and LZX types carry the window exponent in bits 8..12.
constexpr uint16_t quantumType(int windowBits) {
    return uint16_t(0x0002 | (windowBits << 8));
}
constexpr uint16_t lzxType(int windowBits) {
    return uint16_t(0x0003 | (windowBits << 8));
}

// The window exponent a Quantum or LZX type carries (0 for the others).
constexpr int windowBitsOf(uint16_t type) {
    return (type >> 8) & 0x1F;
}

constexpr int kQuantumMinWindow = 10, kQuantumMaxWindow = 21;
constexpr int kLzxMinWindow = 15, kLzxMaxWindow = 21;

// The folder type a method name stands for; nothing for an unknown name or a
// window outside its method's range. Names are matched case-insensitively.
std::optional<uint16_t> parseCompressionMethod(std::string_view name);

// Whether the writer can compress folders of this type itself.
bool writerCompresses(uint16_t compressionType);

// "stored", "mszip", "lzx:21", ...; "type 0x0005" for a type the writer does
// not know.
std::string compressionMethodName(uint16_t compressionType);

// The accepted names, for usage texts.
constexpr const char *kCompressionMethodChoices = "stored|mszip|lzx:15..21|quantum:10..21";

} // namespace cabwriter
