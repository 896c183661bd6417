// Writes cabinet files: single cabinets or sets split at a size limit, with
// folders compressed by the writer (stored, MSZIP, Quantum 2^10..2^21 and LZX
// 2^15..2^21 windows) or by the caller ("raw" blocks), reserve areas,
// checksums, and switches that break the output on purpose for tests.
//
//   CabSpec spec;
//   spec.folders[0].compressionType = *cabwriter::parseCompressionMethod("lzx:21");
//   spec.files.push_back({.name = "docs\\readme.txt", .data = bytes});
//   spec.maxCabinetSize = 1440 * 1024; // optional: a set of cabinets
//   for (const cabwriter::CabImage &cab : cabwriter::writeCabinetSet(spec))
//       save(cab.name, cab.bytes);
//
// The whole description is held in memory; compression happens inside
// writeCabinetSet, folder by folder, before the blocks are packed into
// cabinets. Errors in the description (a file naming a missing folder, more
// than the format can hold: 65,535 blocks in a folder of one cabinet, file
// sizes or folder offsets above 32 bits, a block above 65,535 bytes)
// throw std::invalid_argument; nothing is ever cut or wrapped to fit.
#pragma once

#include "compression_method.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cabwriter {

// MS-DOS date and time fields.
constexpr uint16_t dosDate(int year, int month, int day) {
    return uint16_t(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t dosTime(int hour, int minute, int second) {
    return uint16_t((hour << 11) | (minute << 5) | (second / 2));
}
// A modification time (seconds since the epoch) as MS-DOS date and time in
// local time, clamped to the years 1980 to 2107 that they can hold.
void dosStampOf(int64_t seconds, uint16_t *date, uint16_t *time);

// One data block supplied already compressed.
struct RawBlock {
    std::vector<uint8_t> compressed;
    uint16_t uncompressedSize = 0;
};

struct CabFolderSpec {
    // Folders of the types writerCompresses() accepts (stored, MSZIP, Quantum
    // and LZX in their window ranges) are compressed by the writer from the
    // files' bytes; any other type, or any folder with rawBlocks, is written
    // from rawBlocks exactly as given.
    uint16_t compressionType = kTypeStored;
    std::vector<RawBlock> rawBlocks;
    bool raw = false; // use rawBlocks even for a type the writer compresses
    // Uncompressed bytes per block for stored and MSZIP folders (1..32768);
    // Quantum and LZX blocks always yield 32768 bytes (the last one less).
    uint32_t blockSize = 32768;
    int mszipLevel = 6;
    // Folder reserve contents, padded with zeros (or cut) to the folder
    // reserve size.
    std::vector<uint8_t> reserve;
};

struct CabFileSpec {
    std::string name; // backslashes separate folders
    std::vector<uint8_t> data;
    uint16_t date = dosDate(2024, 5, 17);
    uint16_t time = dosTime(13, 45, 30);
    uint16_t attributes = 0x20;
    uint16_t folder = 0; // index into CabSpec::folders
    // Size written in the entry; by default data.size(). Raw folders carry no
    // file bytes, so their files give the size here.
    int64_t sizeOverride = -1;
};

enum class Checksums {
    Compute, // every block carries its checksum
    Omit,    // every checksum field is 0 (not verified)
    Corrupt, // every checksum is wrong (and non-zero)
};

struct CabSpec {
    std::vector<CabFolderSpec> folders{CabFolderSpec{}};
    std::vector<CabFileSpec> files;

    uint16_t setId = 0x1234;
    uint16_t firstCabinetIndex = 0;
    // Reserve areas: the reserve flag is written when any size is non-zero or
    // forceReserveFlag is set. Contents are padded with zeros or cut to size.
    uint16_t headerReserveSize = 0;
    uint8_t folderReserveSize = 0;
    uint8_t dataReserveSize = 0;
    bool forceReserveFlag = false;
    std::vector<uint8_t> headerReserve;
    std::vector<uint8_t> dataReserve; // written into every block's reserve

    Checksums checksums = Checksums::Compute;

    // Cabinet sets: 0 writes one cabinet; otherwise new cabinets are started so
    // that none exceeds this many bytes (a cabinet holds at least one block or
    // block part, and the second part of a split block is never split again).
    uint32_t maxCabinetSize = 0;
    // Split a block that does not fit across cabinets. Without splitting, a
    // cabinet may end only where a file runs on into the next block (else
    // the files after it could not be read back): std::invalid_argument.
    bool splitBlocks = true;
    // Names of the cabinets of a set: cabinetName(i) for the i-th cabinet.
    std::function<std::string(size_t)> cabinetName = [](size_t i) {
        return "set" + std::to_string(i + 1) + ".cab";
    };
    std::function<std::string(size_t)> diskName = [](size_t i) {
        return "Disk " + std::to_string(i + 1);
    };
    // Previous/next names written into the first/last cabinet although no
    // such cabinet is written (reader tests of the name fields).
    std::string previousCabinet, previousDisk, nextCabinet, nextDisk;

    // Order in which the file entries are listed (indices into files); empty
    // means as given. Data always lies in the order of `files`.
    std::vector<size_t> listingOrder;
};

// Where things lie in one written cabinet.
struct CabLayout {
    uint32_t folderEntries = 0;   // offset of folder entry 0
    uint32_t fileEntries = 0;     // offset of file entry 0
    std::vector<uint32_t> blocks; // offset of each data block header
};

struct CabImage {
    std::string name;
    std::vector<uint8_t> bytes;
    CabLayout layout;
};

// Deliberate faults applied after a cabinet is laid out.
struct CabFaults {
    const char *signature = nullptr; // four bytes instead of "MSCF"
    int version = -1;                // 16-bit version instead of 0x0103
    size_t truncateTo = SIZE_MAX;    // cut every cabinet to this many bytes
    int setIdOf = -1;                // cabinet (index in the set) whose set ID is replaced
    uint16_t wrongSetId = 0;
    int cabinetIndexOf = -1; // cabinet whose index field is replaced
    uint16_t wrongCabinetIndex = 0;
};

// Writes the cabinets described (one unless maxCabinetSize splits it).
std::vector<CabImage> writeCabinetSet(const CabSpec &spec, const CabFaults &faults = {});

// One cabinet in memory; throws std::invalid_argument when more are needed.
std::vector<uint8_t> writeCabinet(const CabSpec &spec, const CabFaults &faults = {});

// Writes every cabinet of the set into directory (which must exist), under
// its name; returns the paths written. Throws std::runtime_error on I/O
// failure.
std::vector<std::string> writeCabinetFiles(const CabSpec &spec, const std::string &directory,
                                           const CabFaults &faults = {});

// MSZIP blocks of data as the writer produces them ("CK" + raw deflate; with
// 32768-byte blocks matches reach into the previous block, with smaller ones
// they stay inside their own), also for decoder tests. `level` 0 (stored
// only) to 9, -1 for 6. Throws std::invalid_argument for a block size
// outside 1..32768 or a level out of range.
std::vector<RawBlock> mszipBlocks(const std::vector<uint8_t> &data, uint32_t blockSize = 32768,
                                  int level = 6);

} // namespace cabwriter
