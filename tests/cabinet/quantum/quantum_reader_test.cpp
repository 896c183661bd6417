// Quantum folders (type 0x0002 | windowBits << 8) extracted through the
// cabinet reader: window and models carry across blocks and cabinets, reset
// between folders of one type, a new decoder for another window.
#include "cab_writer.h"
#include "memory_fs.h"
#include "quantum_encoder.h"
#include "quantum_test_util.h"
#include "reader_harness.h"
#include "set_round_trip.h"

#include <gtest/gtest.h>

namespace {

// Describes one folder: its window, the kind of generated data, and how that data is cut into
// files.
struct FolderPlan {
    int windowBits;
    Payload payload;
    std::vector<size_t> fileSizes; // the folder's bytes, cut into files
};

// Adds a raw Quantum folder holding the files of `plan`; returns the
// expected contents by file name.
std::map<std::string, std::vector<uint8_t>> addFolder(cabwriter::CabSpec &spec,
                                                      const FolderPlan &plan, uint32_t seed) {
    size_t total = 0;
    for (size_t size : plan.fileSizes)
        total += size;
    // The payload is generated once for the whole folder, so the files are consecutive slices of
    // one stream.
    const std::vector<uint8_t> data = makePayload(plan.payload, total, seed);
    cabwriter::CabFolderSpec folder;
    folder.compressionType = cabwriter::quantumType(plan.windowBits);
    for (const QuantumBlock &block : quantumCompress(data, plan.windowBits))
        if (block.outputSize) folder.rawBlocks.push_back({block.bytes, uint16_t(block.outputSize)});
    const auto folderIndex = uint16_t(spec.folders.size());
    spec.folders.push_back(folder);

    std::map<std::string, std::vector<uint8_t>> expected;
    size_t offset = 0;
    for (size_t size : plan.fileSizes) {
        // Names combine the folder index and byte offset, so they stay unique across folders and
        // merge without collisions.
        const std::string name = "f" + std::to_string(folderIndex) + "_" + std::to_string(offset);
        cabwriter::CabFileSpec file;
        file.name = name;
        file.folder = folderIndex;
        file.sizeOverride = int64_t(size);
        spec.files.push_back(file);
        expected[name].assign(data.begin() + ptrdiff_t(offset),
                              data.begin() + ptrdiff_t(offset + size));
        offset += size;
    }
    return expected;
}

TEST(QuantumReader, FoldersExtractThroughTheReader) {
    struct Case {
        const char *name;
        std::vector<FolderPlan> folders;
        uint32_t maxCabinetSize; // 0: one cabinet
    };
    const Case cases[] = {
        {"one folder", {{16, Payload::Text, {1000, 150000, 7}}}, 0},
        {"same type twice: reset between folders",
         {{15, Payload::Structured, {90000}}, {15, Payload::Text, {40000, 40000}}},
         0},
        {"different windows: a new decoder",
         {{10, Payload::Runs, {70000}},
          {21, Payload::Structured, {200000}},
          {12, Payload::Text, {5}}},
         0},
        {"folder across a cabinet set with split blocks",
         {{21, Payload::Random, {60000, 50000}}},
         40000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cabwriter::CabSpec spec;
        // The spec's default folders are dropped so that every folder comes from a plan; the
        // failure test instead fills folders[0] directly.
        spec.folders.clear();
        spec.maxCabinetSize = c.maxCabinetSize;
        std::map<std::string, std::vector<uint8_t>> expected;
        for (size_t i = 0; i < c.folders.size(); ++i)
            expected.merge(addFolder(spec, c.folders[i], uint32_t(i + 1)));
        // The last argument says whether the spec was split across a cabinet set.
        expectSetRoundTrip(spec, expected, c.maxCabinetSize != 0);
    }
}

// Exponents 9 and 22 lie outside the window range the decoder accepts. The third case uses a valid
// type but truncates a block. All cases compress with 16 bits, whatever type is written.
TEST(QuantumReader, DecoderFailuresBecomeReaderError7) {
    struct Case {
        const char *name;
        int windowBits;    // written into the folder type
        bool corruptBlock; // cut the second block short
    };
    const Case cases[] = {
        {"window exponent 9", 9, false},
        {"window exponent 22", 22, false},
        {"block cut short", 16, true},
    };
    const std::vector<uint8_t> data = makePayload(Payload::Text, 70000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cabwriter::CabSpec spec;
        spec.folders[0].compressionType = cabwriter::quantumType(c.windowBits);
        for (QuantumBlock &block : quantumCompress(data, 16)) {
            // Only the second block is cut, when exactly one block has already been added; the
            // first still decodes.
            if (c.corruptBlock && spec.folders[0].rawBlocks.size() == 1) block.bytes.resize(10);
            spec.folders[0].rawBlocks.push_back({block.bytes, uint16_t(block.outputSize)});
        }
        cabwriter::CabFileSpec file;
        file.name = "a.txt";
        file.sizeOverride = int64_t(data.size());
        spec.files.push_back(file);
        MemoryFs fs;
        fs.files["q.cab"] = cabwriter::writeCabinet(spec);
        {
            ReaderHarness reader(fs);
            EXPECT_FALSE(reader.unpack("q.cab"));
            EXPECT_EQ(reader.error.code, cabErrDecompressFail);
        }
        // Failure paths must free everything the reader and decoder allocated.
        EXPECT_EQ(fs.liveAllocations(), 0u);
    }
}

} // namespace
