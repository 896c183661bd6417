// Structure of what the writer lays out: header fields, reserve areas,
// checksums, continuation markers and split blocks of cabinet sets. Contents
// are checked end to end by the reader tests.
#include "cab_format.h"
#include "cab_writer.h"

#include "test_bytes.h"

#include <gtest/gtest.h>

using namespace cabwriter;
using namespace cabfmt;

namespace {

// The file entry fields the tests check: uncompressed size, offset within the folder, folder index
// or continuation marker, and name.
struct Entry {
    uint32_t size, offset;
    uint16_t folder;
    std::string name;
};

// Walks the file entries from layout.fileEntries for the count stored at kOffFileCount. Each entry
// has kFileEntrySize fixed bytes with the name beginning at byte 16. The next entry starts after
// the name and its terminating zero.
std::vector<Entry> entries(const CabImage &image) {
    const uint8_t *p = image.bytes.data() + image.layout.fileEntries;
    std::vector<Entry> out;
    for (int i = 0; i < get16(&image.bytes[kOffFileCount]); ++i) {
        Entry e{get32(p), get32(p + 4), get16(p + 8), reinterpret_cast<const char *>(p + 16)};
        p += kFileEntrySize + e.name.size() + 1;
        out.push_back(e);
    }
    return out;
}

} // namespace

// Whole words fold little-endian, and 1 to 3 trailing bytes fold with the first one highest: size
// 6 leaves A0 B0, folded as 0xA0B0. Size 0 gives the seed back unchanged.
TEST(CabWriter, ChecksumFoldsTrailingBytesMostSignificantFirst) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0};
    struct Case {
        size_t size;
        uint32_t seed, expected;
    } cases[] = {
        {0, 0x55, 0x55},
        {4, 0, 0x04030201},
        {5, 0, 0x04030201 ^ 0xA0},
        {6, 0, 0x04030201 ^ 0xA0B0},
        {7, 0xFF000000, 0xFF000000 ^ 0x04030201 ^ 0xA0B0C0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checksum(bytes, c.size, c.seed), c.expected) << c.size;
}

// Long ranges are folded many bytes at a time: every length and start
// alignment must still give the word-by-word result.
TEST(CabWriter, ChecksumOfLongRangesMatchesWordByWordFold) {
    // Tries each start 0 to 7 and every length that fits in 300 bytes, against a direct fold
    // computed here.
    const std::vector<uint8_t> bytes = pattern(300);
    for (size_t start = 0; start < 8; ++start) {
        for (size_t size = 0; start + size <= bytes.size(); ++size) {
            const uint8_t *p = bytes.data() + start;
            uint32_t expected = 0x13579BDF;
            size_t i = 0;
            for (; i + 4 <= size; i += 4)
                expected ^= get32(p + i);
            // shift starts at 8 × (bytes left − 1), so three bytes left go to bits 16, 8 and 0.
            for (uint32_t shift = 8 * uint32_t(size - i - 1); i < size; ++i, shift -= 8)
                expected ^= uint32_t(p[i]) << shift;
            ASSERT_EQ(checksum(p, size, 0x13579BDF), expected) << start << " " << size;
        }
    }
}

// The reserve contents are shorter than or equal to the declared reserve sizes 5, 3 and 2; the
// header reserve is padded with zeros.
TEST(CabWriter, SingleCabinetHeaderReservesAndBlocks) {
    CabSpec spec;
    spec.headerReserveSize = 5;
    spec.folderReserveSize = 3;
    spec.dataReserveSize = 2;
    spec.headerReserve = {9, 8, 7};
    spec.dataReserve = {0xAA, 0xBB};
    spec.folders[0].blockSize = 1000;
    spec.folders[0].reserve = {1, 2, 3, 4};
    spec.files = {{.name = "a.txt", .data = pattern(1500)}, {.name = "dir\\b", .data = {}}};
    CabImage image = writeCabinetSet(spec).at(0);
    const std::vector<uint8_t> &b = image.bytes;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MSCF");
    EXPECT_EQ(get32(&b[kOffCabinetSize]), b.size());
    EXPECT_EQ(get16(&b[kOffVersion]), kVersion);
    EXPECT_EQ(get16(&b[kOffFlags]), kFlagReserve);
    // Bytes 36 to 39 hold the reserve sizes: 16 bits for the header, then one byte each for folder
    // and data, present because kFlagReserve is set.
    EXPECT_EQ(get16(&b[36]), 5);
    EXPECT_EQ(b[38], 3);
    EXPECT_EQ(b[39], 2);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 40, b.begin() + 45),
              (std::vector<uint8_t>{9, 8, 7, 0, 0}));
    // 36 header bytes, 4 size bytes and 5 reserve bytes put the first folder entry at 45.
    EXPECT_EQ(image.layout.folderEntries, 45u);
    const uint8_t *folder = &b[45];
    EXPECT_EQ(get32(folder), image.layout.blocks.at(0));
    EXPECT_EQ(get16(folder + 4), 2); // 1000 + 500 bytes
    // The folder reserve follows the folder's 8 fixed bytes; only its declared 3 bytes are
    // checked, read little-endian as 0x030201.
    EXPECT_EQ(folder[8] | folder[9] << 8 | folder[10] << 16, 0x030201);
    std::vector<Entry> files = entries(image);
    ASSERT_EQ(files.size(), 2u);
    // The empty "dir\\b" still gets an entry, placed after the 1500 bytes of "a.txt".
    EXPECT_EQ(files[1].offset, 1500u);
    EXPECT_EQ(files[1].name, "dir\\b");
    // Each block has its checksum at 0, counts at 4 and 6, the 2-byte data reserve at 8 and data
    // at 10. The checksum covers the 6 bytes of counts and reserve plus the data.
    for (uint32_t at : image.layout.blocks) {
        uint16_t count = get16(&b[at + 4]);
        EXPECT_EQ(b[at + 8], 0xAA);
        EXPECT_EQ(get32(&b[at]), blockChecksum(&b[at + 4], 6, &b[at + 10], count));
    }
}

TEST(CabWriter, ChecksumModes) {
    // With no reserve here, block data follows 8 header bytes. Omit must store 0, and Corrupt a
    // nonzero value other than the right one.
    for (Checksums mode : {Checksums::Omit, Checksums::Corrupt}) {
        CabSpec spec;
        spec.checksums = mode;
        spec.files = {{.name = "x", .data = pattern(100)}};
        CabImage image = writeCabinetSet(spec).at(0);
        uint32_t at = image.layout.blocks.at(0);
        uint32_t stored = get32(&image.bytes[at]);
        uint32_t right = blockChecksum(&image.bytes[at + 4], 4, &image.bytes[at + 8], 100);
        if (mode == Checksums::Omit) {
            EXPECT_EQ(stored, 0u);
        } else {
            EXPECT_TRUE(stored != 0 && stored != right);
        }
    }
}

// One file spread over three cabinets: markers 0xFFFE, 0xFFFF, 0xFFFD, the
// first folder of each following cabinet continuing, and a split block whose
// first part has an uncompressed count of 0.
TEST(CabWriter, SetContinuesFileAcrossThreeCabinets) {
    CabSpec spec;
    // 50000 bytes of "big" cannot fit in two 20000-byte cabinets, so the set spans three.
    spec.maxCabinetSize = 20000;
    spec.folders[0].blockSize = 4096;
    spec.files = {{.name = "head", .data = pattern(1000)},
                  {.name = "big", .data = pattern(50000, 7)},
                  {.name = "tail", .data = pattern(10, 9)}};
    std::vector<CabImage> set = writeCabinetSet(spec);
    ASSERT_EQ(set.size(), 3u);
    std::vector<uint16_t> bigMarkers;
    for (size_t c = 0; c < set.size(); ++c) {
        const std::vector<uint8_t> &b = set[c].bytes;
        EXPECT_LE(b.size(), 20000u);
        EXPECT_EQ(get16(&b[kOffCabinetIndex]), c);
        // The first cabinet has only the next flag, the middle one both, the last only the
        // previous flag.
        EXPECT_EQ(get16(&b[kOffFlags]), (c > 0 ? kFlagPrevious : 0) | (c < 2 ? kFlagNext : 0));
        for (const Entry &e : entries(set[c]))
            if (e.name == "big") bigMarkers.push_back(e.folder);
        // The last block of cabinets 0 and 1 is split, and the following cabinet's first block is
        // its second part.
        uint32_t first = set[c].layout.blocks.front(), last = set[c].layout.blocks.back();
        if (c > 0) {
            EXPECT_NE(get16(&b[first + 6]), 0) << "second part carries the count";
        }
        if (c < 2) {
            EXPECT_EQ(get16(&b[last + 6]), 0) << "first part of a split block";
        }
    }
    EXPECT_EQ(bigMarkers,
              (std::vector<uint16_t>{kContinuedToNext, kContinuedBoth, kContinuedFromPrevious}));
    // "tail" follows "big" in the folder continued from before, so it also carries
    // kContinuedFromPrevious.
    EXPECT_EQ(entries(set[2]).back().name, "tail");
    EXPECT_EQ(entries(set[2]).back().folder, kContinuedFromPrevious);
    const std::vector<uint8_t> &second = set[1].bytes;
    // With no reserve, the previous cabinet's name starts right after the 36-byte header.
    std::string prev(reinterpret_cast<const char *>(&second[36]));
    EXPECT_EQ(prev, "set1.cab");
}

TEST(CabWriter, FaultsAndSpecErrors) {
    CabSpec spec;
    spec.files = {{.name = "x", .data = pattern(10)}};
    CabFaults faults;
    // Faults change the finished bytes: a different signature, a different version, and a cut to
    // 30 bytes.
    faults.signature = "MSCE";
    faults.version = 0x0104;
    faults.truncateTo = 30;
    std::vector<uint8_t> b = writeCabinet(spec, faults);
    EXPECT_EQ(b.size(), 30u);
    EXPECT_EQ(b[3], 'E');
    EXPECT_EQ(get16(&b[kOffVersion]), 0x0104);

    // A file naming folder 1, which this spec does not define, makes the writer throw.
    spec.files[0].folder = 1;
    EXPECT_THROW(writeCabinet(spec), std::invalid_argument);
    spec.files[0].folder = 0;
    // 1000 bytes cannot fit in a 100-byte cabinet, so the writer throws.
    spec.maxCabinetSize = 100;
    spec.files[0].data = pattern(1000);
    EXPECT_THROW(writeCabinet(spec), std::invalid_argument);
}

// A folder may go on in the next cabinet only through a file that runs on
// into it; a boundary between whole files inside a folder is refused.
TEST(CabWriter, SetsWithoutSplitBlocksNeedAFileAcrossTheBoundary) {
    CabSpec spec;
    spec.maxCabinetSize = 6000;
    spec.splitBlocks = false;
    spec.folders[0].blockSize = 4000;
    // Two 4000-byte files in 4000-byte blocks put the cabinet boundary between whole files, which
    // the writer refuses.
    spec.files = {{.name = "a", .data = pattern(4000)}, {.name = "b", .data = pattern(4000, 2)}};
    EXPECT_THROW(writeCabinetSet(spec), std::invalid_argument);
    spec.files[0].data.resize(3000); // now "b" runs from the first block into the second
    std::vector<CabImage> set = writeCabinetSet(spec);
    ASSERT_EQ(set.size(), 2u);
    // "b" is the file across the boundary: it is last in the first cabinet and first in the
    // second.
    EXPECT_EQ(entries(set[0]).back().folder, kContinuedToNext);
    EXPECT_EQ(entries(set[1]).front().folder, kContinuedFromPrevious);
}

// 70000 bytes in 32768-byte blocks give 32768, 32768 and 70000 − 65536 = 4464. Each block begins
// with "CK" and stays within 32780 bytes even for noise.
TEST(CabWriter, MszipBlocksCarrySignatureAndSizes) {
    std::vector<uint8_t> data = pattern(70000);
    std::vector<RawBlock> blocks = mszipBlocks(data);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].uncompressedSize, 32768);
    EXPECT_EQ(blocks[2].uncompressedSize, 70000 - 65536);
    for (const RawBlock &b : blocks) {
        EXPECT_EQ(b.compressed[0], 'C');
        EXPECT_EQ(b.compressed[1], 'K');
        EXPECT_LE(b.compressed.size(), 32780u);
    }
}
