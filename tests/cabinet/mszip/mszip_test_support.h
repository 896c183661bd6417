// Helpers for the MSZIP decoder and compressor tests: test data, a
// zlib-based block compressor and inflater, a writer of hand-made deflate
// bits, and a decoder wrapper that drives the decompressor interface over one
// 32768-byte buffer as the reader does.
#pragma once

#include "decompressor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mszip_test {

using Bytes = std::vector<uint8_t>;

enum class DataKind { Text, Binary, Random, Repetitive };
const char *dataKindName(DataKind kind);
// Deterministic data of the kind (the same for the same size and seed).
Bytes makeData(DataKind kind, size_t size, uint32_t seed = 1);

// How zlib compresses each block.
struct Compression {
    const char *name;
    int level;
    int strategy;
};

// Splits data into 32768-byte blocks and compresses each as an MSZIP block:
// "CK" and a raw deflate stream ending with a final block, with the previous
// block's data as the dictionary.
std::vector<Bytes> compressFolder(const Bytes &data, const Compression &how);

// zlib's verdict on one block ("CK" and raw deflate) inflated after
// `previous` (empty for the first), with room for a little more than a
// block's output.
struct ZlibVerdict {
    bool complete = false;   // reached the end of the final block
    bool needsInput = false; // ran out of input before that
    Bytes out;
};
ZlibVerdict inflateWithZlib(const Bytes &block, const Bytes &previous);

// Allocation callbacks over malloc that count live blocks; the failing one
// refuses after a given number of successes. Frees are deferred until
// releaseDeferred(), so that a destroyed context can still be probed.
struct CountingHeap {
    static int live;
    static int allocations;
    static int failAfter; // negative: never fail
    static bool deferFree;
    static void *alloc(uint32_t size);
    static void free(void *p);
    static void releaseDeferred();
    static void resetCounters();
};

// A decoder context with the reader's buffers: a 32768-byte output buffer
// reused by every block, and each input copied into a buffer of exactly its
// size so that reading beyond it is caught by the address sanitizer.
class Decoder {
public:
    explicit Decoder(uint32_t blockMax = kCabBlockMax);
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // Decodes one block allowing up to `space` bytes; returns the result code
    // and sets `produced` (the output count after the call).
    int decode(const Bytes &block, uint32_t space, uint32_t &produced);
    // Decodes each block and appends its output; stops at the first failure.
    int decodeFolder(const std::vector<Bytes> &blocks, Bytes &out);
    int reset() { return MszipReset(handle_); }
    Bytes &buffer() { return buffer_; }
    void *handle() const { return handle_; }

private:
    void *handle_ = nullptr;
    Bytes buffer_;
};

// Writer of deflate bits, least significant bit first; Huffman codes are
// written most significant bit first as deflate requires.
class BitWriter {
public:
    BitWriter &bits(uint32_t value, unsigned count);
    BitWriter &code(uint32_t code, unsigned length);
    BitWriter &alignToByte();
    BitWriter &byte(uint8_t b) { return alignToByte().bits(b, 8); }
    // Block header: final flag and type.
    BitWriter &header(bool final, unsigned type) { return bits(final ? 1 : 0, 1).bits(type, 2); }
    // Fixed-code pieces.
    BitWriter &fixedSymbol(unsigned symbol);
    BitWriter &fixedLiteral(uint8_t b) { return fixedSymbol(b); }
    BitWriter &fixedDistanceSymbol(unsigned symbol) { return code(symbol, 5); }
    BitWriter &fixedMatch(unsigned length, unsigned distance);
    // Stored block from the next byte boundary; nlen defaults to ~len.
    BitWriter &stored(bool final, const Bytes &data);
    BitWriter &storedHeader(bool final, uint16_t len, uint16_t nlen);
    // "CK" followed by the bits written, the last byte padded with zeros.
    Bytes block() const;

private:
    Bytes bytes_;
    uint64_t pending_ = 0;
    unsigned pendingBits_ = 0;
};

// Canonical code values for a set of code lengths.
std::vector<uint32_t> canonicalCodes(const std::vector<uint8_t> &lengths);

// A dynamic block header, spelled out piece by piece so that tests can make
// it wrong in any one place.
struct DynamicHeader {
    unsigned litLenCount = 257; // HLIT + 257 as sent (may be out of range)
    unsigned distCount = 1;     // HDIST + 1 as sent
    // Code-length code lengths by symbol; all 19 are sent.
    std::array<uint8_t, 19> precodeLengths{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};
    // Code-length symbols with their extra-bit values.
    std::vector<std::pair<unsigned, unsigned>> lengthSymbols;

    // Sends the lengths as plain symbols, runs of zeros as 17 and 18.
    void sendLengths(const std::vector<uint8_t> &lengths);
    void write(BitWriter &w, bool final) const;
};

// Writes symbols with a code of the given lengths.
void writeSymbol(BitWriter &w, const std::vector<uint8_t> &lengths, unsigned symbol);

} // namespace mszip_test
