#include "dynamic_header.h"

#include "deflate_format.h"

#include <algorithm>

namespace mszipenc {
namespace {

// Extra bits of each code-length symbol, and the smallest count each repeat
// symbol sends.
constexpr int extraBitsOf(int symbol) {
    return symbol == kRepeatPrevious    ? 2
           : symbol == kRepeatZeros     ? 3
           : symbol == kRepeatManyZeros ? 7
                                        : 0;
}
constexpr int kMinRepeat = 3;
// Widths of the header's count fields and of each code-length code length.
constexpr int kLitLenCountBits = 5;
constexpr int kDistCountBits = 5;
constexpr int kCodeLengthCountBits = 4;
constexpr int kCodeLengthLengthBits = 3;
constexpr int kMinCodeLengthCount = 4;
constexpr int kMaxRepeatPrevious = 6;
constexpr int kMaxRepeatZeros = 10;
constexpr int kMinManyZeros = 11;
constexpr int kMaxManyZeros = 138;

// Symbols actually sent: at least `minimum`, up to the last used one.
int sentCount(const std::vector<uint8_t> &lengths, int minimum) {
    int count = int(lengths.size());
    while (count > minimum && lengths[count - 1] == 0)
        --count;
    return count;
}

} // namespace

void DynamicHeader::addRuns(const std::vector<uint8_t> &lengths, int count) {
    for (int i = 0; i < count;) {
        const uint8_t length = lengths[i];
        int run = 1;
        while (i + run < count && lengths[i + run] == length)
            ++run;
        i += run;
        if (length == 0) {
            while (run >= kMinManyZeros) {
                const int n = std::min(run, kMaxManyZeros);
                runs_.push_back({kRepeatManyZeros, uint8_t(n - kMinManyZeros)});
                run -= n;
            }
            if (run >= kMinRepeat) {
                runs_.push_back({kRepeatZeros, uint8_t(run - kMinRepeat)});
                run = 0;
            }
        } else {
            // The first of a run is sent as itself; 16 repeats it.
            runs_.push_back({length, 0});
            --run;
            while (run >= kMinRepeat) {
                const int n = std::min(run, kMaxRepeatPrevious);
                runs_.push_back({kRepeatPrevious, uint8_t(n - kMinRepeat)});
                run -= n;
            }
        }
        for (; run > 0; --run)
            runs_.push_back({length, 0});
    }
}

DynamicHeader::DynamicHeader(const std::vector<uint8_t> &litLenLengths,
                             const std::vector<uint8_t> &distLengths)
    : litLenCount_(sentCount(litLenLengths, kFirstLengthSymbol)),
      distCount_(sentCount(distLengths, 1)) {
    // Each code's lengths are run-length coded on their own: no run crosses
    // from one code to the other, which every decoder reads alike.
    addRuns(litLenLengths, litLenCount_);
    addRuns(distLengths, distCount_);

    std::vector<uint32_t> frequencies(kCodeLengthSymbols, 0);
    for (const Run &run : runs_)
        ++frequencies[run.symbol];
    codeLengthCode_ = huffman::makeHuffmanCode(frequencies, kMaxCodeLengthCodeLength);
    codeLengthCount_ = kCodeLengthSymbols;
    while (codeLengthCount_ > kMinCodeLengthCount &&
           codeLengthCode_.lengths[kCodeLengthOrder[codeLengthCount_ - 1]] == 0)
        --codeLengthCount_;

    bits_ = kLitLenCountBits + kDistCountBits + kCodeLengthCountBits +
            kCodeLengthLengthBits * uint64_t(codeLengthCount_);
    for (const Run &run : runs_)
        bits_ += codeLengthCode_.lengths[run.symbol] + extraBitsOf(run.symbol);
}

void DynamicHeader::write(DeflateBitWriter &writer) const {
    writer.put(uint32_t(litLenCount_ - kFirstLengthSymbol), kLitLenCountBits);
    writer.put(uint32_t(distCount_ - 1), kDistCountBits);
    writer.put(uint32_t(codeLengthCount_ - kMinCodeLengthCount), kCodeLengthCountBits);
    for (int i = 0; i < codeLengthCount_; ++i)
        writer.put(codeLengthCode_.lengths[kCodeLengthOrder[i]], kCodeLengthLengthBits);
    const std::vector<uint32_t> codes = reversedCodes(codeLengthCode_);
    for (const Run &run : runs_) {
        writer.put(codes[run.symbol], codeLengthCode_.lengths[run.symbol]);
        if (const int extra = extraBitsOf(run.symbol)) writer.put(run.extra, extra);
    }
}

} // namespace mszipenc
