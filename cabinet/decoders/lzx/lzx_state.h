// The LZX decoder state: window, trees, repeated offsets, block and stream
// progress. One state per decompressor context; all memory comes from the
// host's allocate callback (the state record and the window).
#pragma once

#include "lzx_bit_reader.h"
#include "lzx_huffman.h"
#include "lzx_slots.h"

#include <cstdint>

namespace lzx {

enum BlockType : int {
    blockNone = 0,
    blockVerbatim = 1,
    blockAligned = 2,
    blockUncompressed = 3,
};

// Calls since reset whose output is E8-translated (when the stream asks for it).
constexpr uint32_t kE8TranslatedCalls = 32768;

struct State {
    uint32_t windowSize; // a power of two, 2^15 to 2^21
    uint32_t windowMask;
    uint8_t *window;
    int slotCount;
    uint32_t windowPos; // where the next byte goes, 0 to windowSize - 1
    // Bytes the current folder has put into the window since reset, at most
    // windowSize: a match may reach back no further, or it would copy bytes
    // of an earlier folder (or never written ones) into this one.
    uint32_t windowFill;

    uint32_t r0, r1, r2; // repeated offsets, most recent first

    // Code lengths of the last verbatim or aligned block; the next block's
    // lengths are coded as differences from them.
    uint8_t mainLengths[kMaxMainSymbols];
    uint8_t lengthLengths[kLengthSymbols];
    uint8_t alignedLengths[kAlignedSymbols];
    uint8_t pretreeLengths[kPretreeSymbols];

    // Direct lookups of 12 bits for the main tree (nearly every code in one
    // step), 8 for the length tree and pretree, 7 for the aligned tree.
    DecodeTable<12, kMaxMainSymbols> mainTable;
    DecodeTable<8, kLengthSymbols> lengthTable;
    DecodeTable<7, kAlignedSymbols> alignedTable;
    DecodeTable<8, kPretreeSymbols> pretreeTable;

    bool headerNeeded;
    BlockType blockType;
    uint32_t blockSize;
    uint32_t blockRemaining;

    bool firstHeader;    // the E8 header comes with the first block header
    uint32_t e8FileSize; // 0: no translation
    uint32_t e8Position; // stream offset of the next call's output
    uint32_t callsSinceReset;

    BitReader in;
};

// Restarts the stream: no block, zero code lengths, repeated offsets 1, window
// position 0, E8 header expected. The window contents are left as they are.
void resetState(State &state);

// Decodes `count` bytes into the window at the window position (which must
// leave room for them before the window end) from the call's data. False on
// any data error.
bool decodeCall(State &state, const uint8_t *data, uint32_t dataCount, uint32_t count);

// Translates E8 call operands in `buffer` (one call's output) from the
// absolute form the stream carries back to relative form. `position` is the
// stream offset of buffer[0]; `fileSize` the stream's translation size.
void undoE8Translation(uint8_t *buffer, uint32_t count, uint32_t position, uint32_t fileSize);

} // namespace lzx
