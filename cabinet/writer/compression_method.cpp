/*
 * Maps method names such as "lzx:21" to 16-bit folder compression types and back. Parsing matches
 * a name case-insensitively and checks the window exponent against its method's range. Naming
 * decodes the exponent from bits 8..12 and falls back to a "type 0x...." text, whose prefix
 * writerCompresses uses to spot types the writer cannot compress.
 */
#include "compression_method.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace cabwriter {
namespace {

// Only the characters of a are lowered, so b must already be lowercase, as every method literal
// passed here is.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// The window exponent after "method:", when it is a plain number in range.
std::optional<int> windowAfter(std::string_view name, std::string_view method, int low, int high) {
    // At least one character must follow the colon, so "lzx:" alone is rejected before parsing.
    if (name.size() <= method.size() + 1 || name[method.size()] != ':') return std::nullopt;
    if (!equalsIgnoringCase(name.substr(0, method.size()), method)) return std::nullopt;
    const std::string_view digits = name.substr(method.size() + 1);
    int bits = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
    // The whole rest must be digits: "lzx:21x" leaves characters unread and "lzx: 21" fails to
    // parse.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (bits < low || bits > high) return std::nullopt;
    return bits;
}

} // namespace

std::optional<uint16_t> parseCompressionMethod(std::string_view name) {
    if (equalsIgnoringCase(name, "stored")) return kTypeStored;
    if (equalsIgnoringCase(name, "mszip")) return kTypeMszip;
    if (auto bits = windowAfter(name, "lzx", kLzxMinWindow, kLzxMaxWindow)) return lzxType(*bits);
    if (auto bits = windowAfter(name, "quantum", kQuantumMinWindow, kQuantumMaxWindow))
        return quantumType(*bits);
    return std::nullopt;
}

bool writerCompresses(uint16_t type) {
    return !compressionMethodName(type).starts_with("type ");
}

std::string compressionMethodName(uint16_t type) {
    if (type == kTypeStored) return "stored";
    if (type == kTypeMszip) return "mszip";
    const int bits = windowBitsOf(type);
    // Rebuilding the type from its exponent rejects stray bits. 0x1503 gives 21, matches
    // lzxType(21) and is named "lzx:21". 0x0303 gives 3, which is below the LZX range, so it falls
    // through to the hex text.
    if (type == lzxType(bits) && bits >= kLzxMinWindow && bits <= kLzxMaxWindow)
        return "lzx:" + std::to_string(bits);
    if (type == quantumType(bits) && bits >= kQuantumMinWindow && bits <= kQuantumMaxWindow)
        return "quantum:" + std::to_string(bits);
    char text[16];
    std::snprintf(text, sizeof text, "type 0x%04X", unsigned(type));
    return text;
}

} // namespace cabwriter
