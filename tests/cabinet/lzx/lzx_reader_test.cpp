// LZX folders (type 0x0003 | windowBits << 8) extracted through the cabinet
// reader: state carries across blocks and cabinets, resets between folders of
// one type and on folder restarts, a new decoder for another window, and
// decoder failures reported as reader error 7.
#include "cab_writer.h"
#include "lzx_test_support.h"
#include "memory_fs.h"
#include "reader_harness.h"
#include "set_round_trip.h"

#include <gtest/gtest.h>

namespace {

using lzxenc::BlockKind;

// Describes one folder: the window, the block kinds handed to the encoder, the E8 file size, and
// how the folder's bytes are cut into files.
struct FolderPlan {
    int windowBits;
    std::vector<BlockKind> kinds;
    uint32_t e8FileSize;
    std::vector<size_t> fileSizes; // the folder's bytes, cut into files
};

// Text with some x86-like calls in it, so E8 translation has work to do.
std::vector<uint8_t> folderBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> data = lzxtest::textBytes(size, seed);
    // A call is planted every 997 bytes from offset 100, with the low 16 bits of its own offset as
    // the operand. At 1097, for example, the operand is 1097 (bytes 0x49 0x04 0 0). The i + 5 <
    // size test keeps all four operand bytes inside the data.
    for (size_t i = 100; i + 5 < size; i += 997) {
        data[i] = 0xE8;
        data[i + 1] = static_cast<uint8_t>(i);
        data[i + 2] = static_cast<uint8_t>(i >> 8);
        data[i + 3] = data[i + 4] = 0;
    }
    return data;
}

// Compresses one folder's bytes in 45000-byte blocks and appends the data blocks with their output
// sizes narrowed to 16 bits. Then it appends one file per size, named by folder index and start
// offset, and returns each name mapped to its expected bytes. For example, sizes {1000, 150000} in
// folder 0 give "f0_0" and "f0_1000".
std::map<std::string, std::vector<uint8_t>> addFolder(cabwriter::CabSpec &cab,
                                                      const FolderPlan &plan, uint32_t seed) {
    size_t total = 0;
    for (size_t size : plan.fileSizes)
        total += size;
    const std::vector<uint8_t> data = folderBytes(total, seed);
    lzxenc::Options options;
    options.windowBits = plan.windowBits;
    options.kinds = plan.kinds;
    options.blockSize = 45000;
    options.e8FileSize = plan.e8FileSize;
    const lzxenc::Encoded encoded = lzxenc::compress(data, options);

    cabwriter::CabFolderSpec folder;
    folder.compressionType = cabwriter::lzxType(plan.windowBits);
    for (size_t i = 0; i < encoded.blocks.size(); ++i)
        folder.rawBlocks.push_back(
            {encoded.blocks[i], static_cast<uint16_t>(encoded.outputSizes[i])});
    // The index is read before push_back, so it is the index of the folder being added.
    const auto folderIndex = static_cast<uint16_t>(cab.folders.size());
    cab.folders.push_back(folder);

    std::map<std::string, std::vector<uint8_t>> expected;
    size_t offset = 0;
    for (size_t size : plan.fileSizes) {
        const std::string name = "f" + std::to_string(folderIndex) + "_" + std::to_string(offset);
        cabwriter::CabFileSpec file;
        file.name = name;
        file.folder = folderIndex;
        file.sizeOverride = static_cast<int64_t>(size);
        cab.files.push_back(file);
        expected[name].assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
                              data.begin() + static_cast<std::ptrdiff_t>(offset + size));
        offset += size;
    }
    return expected;
}

TEST(LzxReader, FoldersExtractThroughTheReader) {
    using K = BlockKind;
    struct Case {
        const char *name;
        std::vector<FolderPlan> folders;
        // A non-zero limit splits the cabinet into a set and also becomes the spanning flag passed
        // to expectSetRoundTrip.
        uint32_t maxCabinetSize = 0; // 0: one cabinet
        bool reverseListing = false; // files listed last first: the folder restarts
    };
    const Case cases[] = {
        {"one folder of several files",
         {{21, {K::Verbatim, K::Aligned, K::Uncompressed}, 12000000, {1000, 150000, 7, 40000}}}},
        {"same type twice: reset between folders",
         {{16, {K::Aligned}, 12000000, {90001}}, {16, {K::Uncompressed, K::Verbatim}, 0, {70000}}}},
        {"different windows: a new decoder",
         {{15, {K::Verbatim}, 0, {100000}},
          {21, {K::Aligned}, 1000000, {80000}},
          {17, {K::Uncompressed}, 0, {5}}}},
        {"folder across a cabinet set with split blocks",
         {{18, {K::Verbatim, K::Uncompressed}, 12000000, {60000, 50000}}},
         30000},
        {"files listed last first: folder restarts",
         {{15, {K::Aligned, K::Uncompressed}, 12000000, {30000, 40000, 20000}}},
         0,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cabwriter::CabSpec cab;
        // A fresh CabSpec already holds a folder, as the failure test shows by writing folders[0]
        // directly. Clearing it makes addFolder's indices start at 0.
        cab.folders.clear();
        cab.maxCabinetSize = c.maxCabinetSize;
        std::map<std::string, std::vector<uint8_t>> expected;
        // Seeds 1, 2 and 3 give each folder different bytes. merge loses nothing because every
        // name carries its folder index.
        for (size_t i = 0; i < c.folders.size(); ++i)
            expected.merge(addFolder(cab, c.folders[i], static_cast<uint32_t>(i + 1)));
        if (c.reverseListing)
            for (size_t i = cab.files.size(); i-- > 0;)
                cab.listingOrder.push_back(i);
        expectSetRoundTrip(cab, expected, c.maxCabinetSize != 0);
    }
}

TEST(LzxReader, DecoderFailuresBecomeReaderError7) {
    struct Case {
        const char *name;
        int windowBits;    // written into the folder type
        bool corruptBlock; // cut the second block short
    };
    const Case cases[] = {
        {"window bits 14", 14, false},
        {"window bits 22", 22, false},
        {"window bits 31", 31, false},
        {"block cut short", 16, true},
    };
    const std::vector<uint8_t> data = folderBytes(70000, 3);
    lzxenc::Options options;
    options.windowBits = 16;
    // The stream is compressed once with window 16, and only the type written into the folder
    // changes between cases.
    const lzxenc::Encoded encoded = lzxenc::compress(data, options);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cabwriter::CabSpec cab;
        cab.folders[0].compressionType = cabwriter::lzxType(c.windowBits);
        for (size_t i = 0; i < encoded.blocks.size(); ++i) {
            std::vector<uint8_t> bytes = encoded.blocks[i];
            // The second block is cut to 10 bytes but keeps its full declared output size.
            if (c.corruptBlock && i == 1) bytes.resize(10);
            cab.folders[0].rawBlocks.push_back(
                {bytes, static_cast<uint16_t>(encoded.outputSizes[i])});
        }
        cabwriter::CabFileSpec file;
        file.name = "a.txt";
        file.sizeOverride = static_cast<int64_t>(data.size());
        cab.files.push_back(file);
        MemoryFs fs;
        fs.files["l.cab"] = cabwriter::writeCabinet(cab);
        {
            ReaderHarness reader(fs);
            EXPECT_FALSE(reader.unpack("l.cab"));
            EXPECT_EQ(reader.error.code, cabErrDecompressFail);
        }
        // Memory must all be returned even though decoding failed.
        EXPECT_EQ(fs.liveAllocations(), 0u);
    }
}

} // namespace
