// Layout constants of the cabinet file format and the block checksum, shared
// by the reader and the writer so that both agree on every byte.
#pragma once

#include "common/little_endian.h"

#include <cstddef>
#include <cstdint>

namespace cabfmt {

constexpr uint32_t kHeaderSize = 36;
constexpr uint32_t kFolderEntrySize = 8;  // without the folder reserve
constexpr uint32_t kFileEntrySize = 16;   // without the name
constexpr uint32_t kBlockHeaderSize = 8;  // without the data reserve
constexpr uint32_t kReserveSizesSize = 4; // header (2), folder (1), data (1)
constexpr uint32_t kMaxName = 255;        // characters, without the zero byte
constexpr uint16_t kVersion = 0x0103;

// Header field offsets.
constexpr uint32_t kOffSignature = 0;
constexpr uint32_t kOffCabinetSize = 8;
constexpr uint32_t kOffFirstFile = 16;
constexpr uint32_t kOffVersion = 24;
constexpr uint32_t kOffFolderCount = 26;
constexpr uint32_t kOffFileCount = 28;
constexpr uint32_t kOffFlags = 30;
constexpr uint32_t kOffSetId = 32;
constexpr uint32_t kOffCabinetIndex = 34;

// Header flags.
constexpr uint16_t kFlagPrevious = 0x0001;
constexpr uint16_t kFlagNext = 0x0002;
constexpr uint16_t kFlagReserve = 0x0004;

// Folder index markers of file entries that span cabinets.
constexpr uint16_t kContinuedFromPrevious = 0xFFFD;
constexpr uint16_t kContinuedToNext = 0xFFFE;
constexpr uint16_t kContinuedBoth = 0xFFFF;

// File attributes.
constexpr uint16_t kAttrReadOnly = 0x01;
constexpr uint16_t kAttrHidden = 0x02;
constexpr uint16_t kAttrSystem = 0x04;
constexpr uint16_t kAttrArchive = 0x20;
constexpr uint16_t kAttrRunAfterExtract = 0x40;

// Little-endian fields.
using vorn::le::get16;
using vorn::le::get32;
using vorn::le::put16;
using vorn::le::put32;

// Block checksum: the seed XORed with every little-endian 32-bit word of the
// range, then the 1 to 3 trailing bytes folded in most significant first.
uint32_t checksum(const uint8_t *data, size_t size, uint32_t seed);

// The value stored in a data block header: the checksum of the header from
// its count fields through the data reserve (headerTail, headerTailSize),
// seeded with the checksum of the block's compressed bytes.
inline uint32_t blockChecksum(const uint8_t *headerTail, size_t headerTailSize, const uint8_t *data,
                              size_t dataSize) {
    return checksum(headerTail, headerTailSize, checksum(data, dataSize, 0));
}

} // namespace cabfmt
