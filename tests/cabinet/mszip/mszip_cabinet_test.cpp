// MSZIP folders end to end: cabinets made by the cabinet writer, extracted by
// the cabinet reader over the memory host with this decoder behind it.
#include "cab_writer.h"
#include "mszip_test_support.h"
#include "reader_harness.h"

#include <gtest/gtest.h>

using namespace cabwriter;
using mszip_test::DataKind;
using mszip_test::makeData;

namespace {

CabFolderSpec mszipFolder(int level = 6) {
    CabFolderSpec folder;
    folder.compressionType = kTypeMszip;
    folder.mszipLevel = level;
    return folder;
}

std::map<std::string, std::vector<uint8_t>> filesOf(const CabSpec &spec) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const CabFileSpec &f : spec.files)
        files[f.name] = f.data;
    return files;
}

struct CabinetCase {
    const char *name;
    CabSpec spec;
};

std::vector<CabinetCase> cabinetCases() {
    std::vector<CabinetCase> cases;
    {
        // Folders in a row of the same type: the decoder is reset between them.
        CabSpec spec;
        spec.folders = {mszipFolder(6), mszipFolder(9)};
        spec.files = {
            {.name = "manual.txt", .data = makeData(DataKind::Text, 200000, 1)},
            {.name = "bin\\tool.exe", .data = makeData(DataKind::Binary, 100000, 2)},
            {.name = "empty", .data = {}},
            {.name = "noise.dat", .data = makeData(DataKind::Random, 70000, 3), .folder = 1},
            {.name = "short.txt", .data = makeData(DataKind::Text, 5, 4), .folder = 1}};
        cases.push_back({"two MSZIP folders", std::move(spec)});
    }
    {
        // Stored deflate blocks, and a change of type on the way.
        CabSpec spec;
        spec.folders = {mszipFolder(0), CabFolderSpec{}, mszipFolder(1)};
        spec.files = {{.name = "a", .data = makeData(DataKind::Repetitive, 90000, 5)},
                      {.name = "b", .data = makeData(DataKind::Text, 40000, 6), .folder = 1},
                      {.name = "c", .data = makeData(DataKind::Binary, 80000, 7), .folder = 2}};
        cases.push_back({"MSZIP, stored, MSZIP", std::move(spec)});
    }
    {
        // One folder through a set of cabinets, blocks split at the joins:
        // the history carries from one cabinet into the next.
        CabSpec spec;
        spec.maxCabinetSize = 60000;
        spec.folders = {mszipFolder(6)};
        spec.files = {{.name = "first", .data = makeData(DataKind::Binary, 150000, 8)},
                      {.name = "second", .data = makeData(DataKind::Text, 250000, 9)}};
        cases.push_back({"folder across a cabinet set", std::move(spec)});
    }
    return cases;
}

TEST(MszipCabinet, WriterCabinetsExtractExactly) {
    for (const CabinetCase &c : cabinetCases()) {
        SCOPED_TRACE(c.name);
        MemoryFs fs;
        const std::vector<CabImage> images = writeCabinetSet(c.spec);
        for (const CabImage &image : images)
            fs.files[image.name] = image.bytes;
        ReaderHarness reader(fs);
        ASSERT_TRUE(reader.unpack(images.front().name)) << CabErrorName(reader.error.code);
        EXPECT_TRUE(reader.extracted() == filesOf(c.spec));
    }
}

TEST(MszipCabinet, DamagedBlockStopsExtractionWithDecompressorError) {
    CabSpec spec;
    spec.folders = {mszipFolder(6)};
    spec.checksums = Checksums::Omit; // let the damage reach the decoder
    spec.files = {{.name = "data", .data = makeData(DataKind::Text, 100000, 10)}};
    CabImage image = writeCabinetSet(spec).front();
    ASSERT_GE(image.layout.blocks.size(), 2u);
    // Block header: checksum (4), compressed size (2), uncompressed size (2).
    image.bytes.at(image.layout.blocks[1] + 8 + 1) = 'X'; // "CX" instead of "CK"

    MemoryFs fs;
    fs.files["damaged.cab"] = image.bytes;
    ReaderHarness reader(fs);
    EXPECT_FALSE(reader.unpack("damaged.cab"));
    EXPECT_EQ(reader.error.code, cabErrDecompressFail);
}

} // namespace
