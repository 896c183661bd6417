/*
 * Builds inputs for the MSZIP decoder tests and drives the decoder over them. makeData produces
 * deterministic sample bytes, and compressFolder turns them into a folder of "CK"-prefixed raw
 * deflate blocks, each primed with the block before it as its dictionary. inflateWithZlib gives
 * zlib's reading of one such block as a reference. Decoder runs blocks through the Mszip*
 * interface, with CountingHeap as its allocator so tests can count and fail allocations.
 * BitWriter, canonicalCodes and DynamicHeader assemble deflate bit streams by hand, for blocks
 * that zlib would never emit.
 */
#include "mszip_test_support.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace mszip_test {

const char *dataKindName(DataKind kind) {
    switch (kind) {
    case DataKind::Text:
        return "text";
    case DataKind::Binary:
        return "binary";
    case DataKind::Random:
        return "random";
    case DataKind::Repetitive:
        return "repetitive";
    }
    return "?";
}

// The generator is seeded only from `seed`, so equal arguments always give equal bytes; each loop
// may overshoot `size` and is cut back at the end.
Bytes makeData(DataKind kind, size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    // The extra 64 bytes cover the overshoot of the Text, Binary and Random loops, whose last word
    // or record can pass `size` before the loop condition is checked again.
    out.reserve(size + 64);
    switch (kind) {
    case DataKind::Text: {
        static const char *const words[] = {
            "specimen", "tensile", "load",  "the",   "of",      "machine", "strain", "and",
            "force",    "a",       "cell",  "yield", "testing", "to",      "grip",   "speed",
            "elastic",  "modulus", "break", "point", "record",  "in",      "is",     "value"};
        while (out.size() < size) {
            const std::string w = words[rng() % std::size(words)];
            out.insert(out.end(), w.begin(), w.end());
            out.push_back(rng() % 11 == 0 ? '\n' : ' ');
        }
        break;
    }
    case DataKind::Binary:
        // Structured records: little counters, small integers, runs of
        // zeros and repeated opcodes, like an executable's sections.
        while (out.size() < size) {
            const uint32_t r = rng();
            switch (r % 4) {
            case 0:
                // Each of the four bytes comes from the output length at the moment of that push,
                // shifted by 0, 8, 16 and 24 bits.
                for (int i = 0; i < 4; ++i)
                    out.push_back(static_cast<uint8_t>(out.size() >> (8 * i)));
                break;
            case 1:
                out.insert(out.end(), 3 + r % 40, 0);
                break;
            case 2:
                out.insert(out.end(), {0x8B, 0x45, static_cast<uint8_t>(r >> 8), 0xE8});
                break;
            default:
                out.push_back(static_cast<uint8_t>(r >> 16));
                out.push_back(static_cast<uint8_t>(r >> 24) & 0x0F);
            }
        }
        break;
    case DataKind::Random:
        while (out.size() < size)
            out.push_back(static_cast<uint8_t>(rng()));
        break;
    case DataKind::Repetitive:
        // Long runs and short periods, which make overlapping copies.
        while (out.size() < size) {
            const uint32_t r = rng();
            const size_t period = 1 + r % 7;
            // Runs are 200 to 5199 bytes long with a period of 1 to 7, so a run of period 3
            // repeats "abc".
            const size_t len = 200 + (r >> 8) % 5000;
            for (size_t i = 0; i < len; ++i)
                out.push_back(static_cast<uint8_t>('a' + i % period));
        }
        break;
    }
    // Truncates the overshoot, so the result is exactly `size` bytes.
    out.resize(size);
    return out;
}

std::vector<Bytes> compressFolder(const Bytes &data, const Compression &how) {
    std::vector<Bytes> blocks;
    // Empty data gives no blocks. Only the last block can be shorter than kCabBlockMax, which is
    // why the dictionary below is always a full preceding block.
    for (size_t start = 0; start < data.size(); start += kCabBlockMax) {
        const size_t n = std::min<size_t>(kCabBlockMax, data.size() - start);
        z_stream z{};
        // A window size of -15 selects raw deflate with a 32 KiB window and no zlib header or
        // trailer; that is the stream that follows "CK".
        if (deflateInit2(&z, how.level, Z_DEFLATED, -15, 9, how.strategy) != Z_OK)
            throw std::runtime_error("deflateInit2");
        // Setting the previous block as the dictionary lets matches in this block reach back
        // across the block boundary, as MSZIP allows.
        if (start != 0) deflateSetDictionary(&z, data.data() + start - kCabBlockMax, kCabBlockMax);
        // deflateBound plus a margin of 16 bytes is enough for Z_FINISH to complete in one call;
        // if it does not, the throw below fires.
        Bytes block(2 + deflateBound(&z, n) + 16);
        block[0] = 'C';
        block[1] = 'K';
        z.next_in = const_cast<uint8_t *>(data.data() + start);
        z.avail_in = static_cast<uInt>(n);
        z.next_out = block.data() + 2;
        z.avail_out = static_cast<uInt>(block.size() - 2);
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
        block.resize(2 + z.total_out);
        deflateEnd(&z);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

ZlibVerdict inflateWithZlib(const Bytes &block, const Bytes &previous) {
    ZlibVerdict v;
    z_stream z{};
    inflateInit2(&z, -15);
    if (!previous.empty())
        inflateSetDictionary(&z, previous.data(), static_cast<uInt>(previous.size()));
    // There is room for 300 bytes past a full block, so a stream that would produce too much
    // output shows in out.size() instead of being cut off at the block limit.
    v.out.resize(kCabBlockMax + 300);
    z.next_in = const_cast<uint8_t *>(block.data() + 2);
    z.avail_in = static_cast<uInt>(block.size() - 2);
    z.next_out = v.out.data();
    z.avail_out = static_cast<uInt>(v.out.size());
    // A single Z_SYNC_FLUSH call: Z_STREAM_END means the final block ended, and anything else is
    // classed below.
    const int r = inflate(&z, Z_SYNC_FLUSH);
    v.complete = r == Z_STREAM_END;
    // Z_OK or Z_BUF_ERROR with all input consumed means the stream stopped mid-block for lack of
    // input.
    v.needsInput = (r == Z_OK || r == Z_BUF_ERROR) && z.avail_in == 0;
    v.out.resize(z.total_out);
    inflateEnd(&z);
    return v;
}

int CountingHeap::live = 0;
int CountingHeap::allocations = 0;
int CountingHeap::failAfter = -1;
bool CountingHeap::deferFree = false;
static std::vector<void *> deferred;

// Once failAfter is reached every later call returns null; refused calls are not counted in
// `allocations`.
void *CountingHeap::alloc(uint32_t size) {
    if (failAfter >= 0 && allocations >= failAfter) return nullptr;
    ++allocations;
    ++live;
    return std::malloc(size);
}

// `live` drops even when the release is deferred, so tests read `live` as the context's own view
// of what it still holds.
void CountingHeap::free(void *p) {
    --live;
    if (deferFree)
        deferred.push_back(p);
    else
        std::free(p);
}

void CountingHeap::releaseDeferred() {
    for (void *p : deferred)
        std::free(p);
    deferred.clear();
}

// Leaves the deferred list alone; only releaseDeferred frees those blocks.
void CountingHeap::resetCounters() {
    live = 0;
    allocations = 0;
    failAfter = -1;
    deferFree = false;
}

// blockMax and inputSize are passed by address, and a failed create throws, so no Decoder exists
// without a handle.
Decoder::Decoder(uint32_t blockMax) : buffer_(kCabBlockMax) {
    uint32_t inputSize = 0;
    if (MszipCreate(&blockMax, CountingHeap::alloc, CountingHeap::free, &inputSize, &handle_) !=
        decOk)
        throw std::runtime_error("MszipCreate");
}

Decoder::~Decoder() {
    MszipDestroy(handle_);
}

int Decoder::decode(const Bytes &block, uint32_t space, uint32_t &produced) {
    // An exactly sized heap copy: one byte too far is an out-of-bounds read.
    auto input = std::make_unique<uint8_t[]>(block.size());
    if (!block.empty()) std::memcpy(input.get(), block.data(), block.size());
    // `produced` is both input and output: it holds the byte limit going in and the number of
    // bytes written coming out.
    produced = space;
    // Output always begins at the start of buffer_, so each block overwrites the previous block's
    // bytes in that shared buffer.
    return MszipDecompress(handle_, input.get(), static_cast<uint32_t>(block.size()),
                           buffer_.data(), &produced);
}

int Decoder::decodeFolder(const std::vector<Bytes> &blocks, Bytes &out) {
    for (const Bytes &block : blocks) {
        uint32_t produced = 0;
        const int result = decode(block, kCabBlockMax, produced);
        if (result != decOk) return result;
        // The output is copied out before the next decode overwrites the buffer; on failure `out`
        // keeps what the earlier blocks produced.
        out.insert(out.end(), buffer_.begin(), buffer_.begin() + produced);
    }
    return decOk;
}

BitWriter &BitWriter::bits(uint32_t value, unsigned count) {
    // Masks the value to `count` bits and stacks it above the bits already pending; after the loop
    // below, fewer than 8 bits are ever pending.
    pending_ |= static_cast<uint64_t>(value & ((uint64_t{1} << count) - 1)) << pendingBits_;
    pendingBits_ += count;
    while (pendingBits_ >= 8) {
        bytes_.push_back(static_cast<uint8_t>(pending_));
        pending_ >>= 8;
        pendingBits_ -= 8;
    }
    return *this;
}

// Emits the bits from the highest down, one at a time, because the least-significant-first bits()
// would otherwise reverse a Huffman code.
BitWriter &BitWriter::code(uint32_t code, unsigned length) {
    for (unsigned i = length; i-- > 0;)
        bits((code >> i) & 1, 1);
    return *this;
}

// Pads with zero bits up to the next byte boundary; it does nothing if already aligned.
BitWriter &BitWriter::alignToByte() {
    if (pendingBits_ != 0) bits(0, 8 - pendingBits_);
    return *this;
}

// These are the fixed deflate codes: symbol 256 gives code 0 in 7 bits, and 'A' (65) gives 0x71 in
// 8 bits.
BitWriter &BitWriter::fixedSymbol(unsigned symbol) {
    if (symbol < 144) return code(0x30 + symbol, 8);
    if (symbol < 256) return code(0x190 + symbol - 144, 9);
    if (symbol < 280) return code(symbol - 256, 7);
    return code(0xC0 + symbol - 280, 8);
}

BitWriter &BitWriter::fixedMatch(unsigned length, unsigned distance) {
    static const unsigned lengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                            15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned distBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    // Finds the largest base not above the length. Length 20 gives l = 12 (base 19), which is
    // symbol 269 with 2 extra bits holding 1.
    unsigned l = 28;
    while (lengthBase[l] > length)
        --l;
    fixedSymbol(257 + l);
    // Index 28 (length 258) has no extra bits.
    const unsigned lengthExtra = l < 8 || l == 28 ? 0 : (l - 4) / 4;
    bits(length - lengthBase[l], lengthExtra);
    unsigned d = 29;
    while (distBase[d] > distance)
        --d;
    fixedDistanceSymbol(d);
    // Distance 300 gives d = 16 (base 257) with (16-2)/2 = 7 extra bits holding 43.
    bits(distance - distBase[d], d < 4 ? 0 : (d - 2) / 2);
    return *this;
}

BitWriter &BitWriter::storedHeader(bool final, uint16_t len, uint16_t nlen) {
    header(final, 0).alignToByte();
    // LEN and NLEN follow the alignment as two little-endian 16-bit fields; passing an nlen that
    // is not ~len produces an inconsistent header.
    bits(len, 16).bits(nlen, 16);
    return *this;
}

BitWriter &BitWriter::stored(bool final, const Bytes &data) {
    const auto len = static_cast<uint16_t>(data.size());
    storedHeader(final, len, static_cast<uint16_t>(~len));
    for (uint8_t b : data)
        bits(b, 8);
    return *this;
}

Bytes BitWriter::block() const {
    Bytes out;
    out.reserve(bytes_.size() + 3);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    // At most 7 bits are pending, so one zero-padded byte completes the block.
    if (pendingBits_ != 0) out.push_back(static_cast<uint8_t>(pending_));
    return out;
}

std::vector<uint32_t> canonicalCodes(const std::vector<uint8_t> &lengths) {
    unsigned count[16] = {};
    for (uint8_t l : lengths)
        ++count[l];
    // Symbols of length 0 get no code and must not shift the codes of the others.
    count[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (unsigned len = 1; len < 16; ++len) {
        // Each length's first code continues from the previous length's last code, shifted left.
        // For lengths {2,1,3,3} the codes are 10, 0, 110 and 111.
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    return codes;
}

void writeSymbol(BitWriter &w, const std::vector<uint8_t> &lengths, unsigned symbol) {
    // The codes are recomputed on each call; at() rejects a symbol outside `lengths`.
    w.code(canonicalCodes(lengths).at(symbol), lengths.at(symbol));
}

void DynamicHeader::sendLengths(const std::vector<uint8_t> &lengths) {
    // Zero runs are capped at 138, the longest that symbol 18 can express. For example, 20 zeros
    // become {18, 9}, 5 zeros become {17, 2}, and one or two zeros are sent as plain 0 symbols;
    // symbol 16 is never used.
    for (size_t i = 0; i < lengths.size();) {
        size_t run = 0;
        while (i + run < lengths.size() && lengths[i + run] == 0 && run < 138)
            ++run;
        if (run >= 11) {
            lengthSymbols.push_back({18, static_cast<unsigned>(run - 11)});
        } else if (run >= 3) {
            lengthSymbols.push_back({17, static_cast<unsigned>(run - 3)});
        } else {
            lengthSymbols.push_back({lengths[i], 0});
            run = 1;
        }
        i += run;
    }
}

void DynamicHeader::write(BitWriter &w, bool final) const {
    static const unsigned order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    w.header(final, 2);
    // HCLEN is always 15 here, since all 19 precode lengths are sent.
    w.bits(litLenCount - 257, 5).bits(distCount - 1, 5).bits(19 - 4, 4);
    // Deflate sends the precode lengths in this permuted order, 3 bits each.
    for (unsigned s : order)
        w.bits(precodeLengths[s], 3);
    const std::vector<uint8_t> pre(precodeLengths.begin(), precodeLengths.end());
    for (auto [symbol, extra] : lengthSymbols) {
        writeSymbol(w, pre, symbol);
        if (symbol == 16) w.bits(extra, 2);
        if (symbol == 17) w.bits(extra, 3);
        if (symbol == 18) w.bits(extra, 7);
    }
}

} // namespace mszip_test
