// Block headers and the code-length trees.
#include "lzx_blocks.h"

namespace lzx {
namespace {

// Code lengths run from 0 to 16. A pretree symbol z below 17 gives the new length as (old - z) mod
// 17.
constexpr int kLengthModulus = 17;

// Reads code lengths [first, end) as differences from their present values,
// through a pretree read first.
bool readLengths(State &state, uint8_t *lengths, int first, int end) {
    BitReader &in = state.in;
    // Each range of lengths gets its own pretree, made of twenty 4-bit lengths.
    for (uint8_t &length : state.pretreeLengths)
        length = static_cast<uint8_t>(in.read(4));
    if (in.overrun() || !state.pretreeTable.build(state.pretreeLengths, kPretreeSymbols))
        return false;

    auto delta = [](int previous, int z) {
        // Adding 2 * 17 keeps the left operand nonnegative. For example, previous 3 and z 5 give
        // (3 - 5 + 34) % 17 = 15.
        return static_cast<uint8_t>((previous - z + 2 * kLengthModulus) % kLengthModulus);
    };
    for (int i = first; i < end;) {
        in.refill();
        const int z = state.pretreeTable.decode(in);
        if (z < kLengthModulus) {
            lengths[i] = delta(lengths[i], z);
            ++i;
            continue;
        }
        int run;
        uint8_t value = 0;
        // Symbol 17 gives 4 to 19 zeros and symbol 18 gives 20 to 51 zeros. Symbol 19 repeats, 4
        // or 5 times, one value coded as a difference from the first length of the run.
        if (z == 17) {
            run = static_cast<int>(in.take(4)) + 4;
        } else if (z == 18) {
            run = static_cast<int>(in.take(5)) + 20;
        } else {
            run = static_cast<int>(in.take(1)) + 4;
            in.refill();
            value = delta(lengths[i], state.pretreeTable.decode(in));
        }
        // A run longer than the rest of the range stops at end.
        for (const int stop = run < end - i ? i + run : end; i < stop; ++i)
            lengths[i] = value;
    }
    // Overrun is checked once at the end; until then, reads past the data yield zeros.
    return !in.overrun();
}

bool readMainAndLengthTrees(State &state) {
    // Literals plus 8 symbols per position slot; with 256 literals, 32 slots give 512 symbols.
    const int mainSymbols = kMainLiterals + 8 * state.slotCount;
    // Literal and match lengths are read as two ranges, each with its own pretree. Lengths persist
    // in the state across blocks, since each is coded as a difference from its present value.
    return readLengths(state, state.mainLengths, 0, kMainLiterals) &&
           readLengths(state, state.mainLengths, kMainLiterals, mainSymbols) &&
           state.mainTable.buildWithPairs(state.mainLengths, mainSymbols) &&
           readLengths(state, state.lengthLengths, 0, kLengthSymbols) &&
           state.lengthTable.build(state.lengthLengths, kLengthSymbols);
}

bool readAlignedTree(State &state) {
    // The aligned tree has eight 3-bit lengths read directly, without a pretree.
    for (uint8_t &length : state.alignedLengths)
        length = static_cast<uint8_t>(state.in.read(3));
    return !state.in.overrun() && state.alignedTable.build(state.alignedLengths, kAlignedSymbols);
}

// The bit stream gives way to raw bytes: three repeated offsets, then data.
bool readUncompressedHeader(State &state) {
    BitReader &in = state.in;
    const size_t at = in.leaveBits();
    // at is compared with the count first, so the subtraction cannot wrap.
    if (at > in.count() || in.count() - at < 12) return false;
    const uint8_t *p = in.data() + at;
    state.r0 = readLittleEndian32(p);
    state.r1 = readLittleEndian32(p + 4);
    state.r2 = readLittleEndian32(p + 8);
    // copyUncompressedRun reads the block's bytes from this position.
    in.setPosition(at + 12);
    return true;
}

} // namespace

bool readBlockHeader(State &state) {
    BitReader &in = state.in;
    // Only the first header of a stream carries the translation flag and the 32-bit file size.
    if (state.firstHeader) {
        state.firstHeader = false;
        state.e8FileSize = 0;
        if (in.read(1)) {
            const uint32_t high = in.read(16);
            state.e8FileSize = (high << 16) | in.read(16);
        }
    }
    if (state.blockType == blockUncompressed) {
        // An odd-sized uncompressed block is followed by one pad byte.
        size_t at = in.position();
        // The pad byte is skipped only while the position lies less than 4 bytes past the data.
        if ((state.blockSize & 1) && at < size_t{in.count()} + 4) ++at;
        state.blockType = blockNone;
        // Word reading restarts at this byte, with fresh end limits.
        in.prime(at);
    }

    const uint32_t type = in.read(3);
    const uint32_t high = in.read(8);
    const uint32_t middle = in.read(8);
    state.blockSize = (high << 16) | (middle << 8) | in.read(8);
    state.blockRemaining = state.blockSize;

    bool ok;
    switch (type) {
    case blockAligned:
        ok = readAlignedTree(state) && readMainAndLengthTrees(state);
        break;
    case blockVerbatim:
        ok = readMainAndLengthTrees(state);
        break;
    case blockUncompressed:
        ok = readUncompressedHeader(state);
        break;
    default:
        ok = false;
        break;
    }
    // On failure, blockType and headerNeeded keep their values, so an unknown type is never
    // stored.
    if (!ok) return false;
    state.blockType = static_cast<BlockType>(type);
    state.headerNeeded = false;
    return true;
}

} // namespace lzx
