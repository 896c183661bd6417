// Folders the writer compresses itself, read back by our reader and decoders:
// every method and window, empty and one-byte files, data that reaches past
// the window, and sets whose blocks are split between cabinets.
#include "cab_writer.h"
#include "set_round_trip.h"

#include "test_bytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace cabwriter;

namespace {

// Text-like bytes: words drawn from a small vocabulary, with earlier stretches
// copied again from just inside and just beyond `reach` bytes back, so that a
// compressor must respect its window's edge.
std::vector<uint8_t> wordsWithEchoes(size_t size, size_t reach, uint32_t seed) {
    static const char *const words[] = {"specimen ", "load ",   "tension ", "VRD ",   "newton\n",
                                        "gauge ",    "strain ", "0x1F ",    "break ", "cell "};
    std::vector<uint8_t> out;
    out.reserve(size + 16);
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const size_t pick = (seed >> 16) % 13;
        if (pick < 10) {
            for (const char *c = words[pick]; *c; ++c)
                out.push_back(uint8_t(*c));
        } else if (out.size() > reach + 300) {
            const size_t back = reach + (pick == 10 ? -2 : pick == 11 ? 0 : 3);
            for (size_t i = 0; i < 200; ++i)
                out.push_back(out[out.size() - back]);
        } else {
            out.push_back(uint8_t(seed >> 24));
        }
    }
    out.resize(size);
    return out;
}

struct Method {
    std::string name;
    uint16_t type;
};

std::vector<Method> everyMethod() {
    std::vector<Method> methods = {{"stored", kTypeStored}, {"mszip", kTypeMszip}};
    for (int bits = kQuantumMinWindow; bits <= kQuantumMaxWindow; ++bits)
        methods.push_back({"quantum:" + std::to_string(bits), quantumType(bits)});
    for (int bits = kLzxMinWindow; bits <= kLzxMaxWindow; ++bits)
        methods.push_back({"lzx:" + std::to_string(bits), lzxType(bits)});
    return methods;
}

size_t windowOf(uint16_t type) {
    const int bits = (type >> 8) & 0x1F;
    return bits ? size_t{1} << bits : 32768;
}

} // namespace

TEST(CompressedFolder, EveryMethodAndWindowRoundTrips) {
    for (const Method &m : everyMethod()) {
        SCOPED_TRACE(m.name);
        const size_t window = windowOf(m.type);
        CabSpec spec;
        spec.folders[0].compressionType = m.type;
        spec.files = {
            {.name = "empty", .data = {}},
            {.name = "one", .data = {0xE8}},
            {.name = "longer than the window",
             .data = wordsWithEchoes(window + window / 2 + 1000, window, 3)},
            {.name = "noise", .data = pattern(5000)},
            {.name = "dir\\after", .data = wordsWithEchoes(40000, 31000, 9)},
        };
        std::map<std::string, std::vector<uint8_t>> expected;
        for (const CabFileSpec &f : spec.files)
            expected[f.name] = f.data;
        expectSetRoundTrip(spec, expected, false);
    }
}

TEST(CompressedFolder, FolderOfOnlyEmptyOrOneByteFiles) {
    for (const Method &m : everyMethod()) {
        for (const std::vector<uint8_t> &data : {std::vector<uint8_t>{}, std::vector<uint8_t>{7}}) {
            SCOPED_TRACE(m.name + " with " + std::to_string(data.size()) + " bytes");
            CabSpec spec;
            spec.folders[0].compressionType = m.type;
            spec.files = {{.name = "only", .data = data}};
            expectSetRoundTrip(spec, {{"only", data}}, false);
        }
    }
}

// Sets by size: blocks of every compressed method split between cabinets.
TEST(CompressedFolder, SetsWithSplitBlocks) {
    const std::vector<uint8_t> text = wordsWithEchoes(300000, 70000, 5);
    const std::vector<uint8_t> noise = pattern(70000, 4);
    for (uint16_t type : {kTypeMszip, quantumType(21), quantumType(12), lzxType(21), lzxType(15)}) {
        SCOPED_TRACE(compressionMethodName(type));
        CabSpec spec;
        spec.maxCabinetSize = 30000;
        spec.folders[0].compressionType = type;
        spec.files = {{.name = "text", .data = text}, {.name = "noise", .data = noise}};
        expectSetRoundTrip(spec, {{"text", text}, {"noise", noise}}, true);
    }
}

TEST(CompressedFolder, MethodNames) {
    const struct {
        const char *name;
        std::optional<uint16_t> type;
    } cases[] = {
        {"stored", kTypeStored},         {"MSZIP", kTypeMszip},
        {"lzx:15", lzxType(15)},         {"LZX:21", lzxType(21)},
        {"quantum:10", quantumType(10)}, {"quantum:21", quantumType(21)},
        {"lzx:14", std::nullopt},        {"lzx:22", std::nullopt},
        {"quantum:9", std::nullopt},     {"lzx", std::nullopt},
        {"lzx:", std::nullopt},          {"lzx:+16", std::nullopt},
        {"lzx:16x", std::nullopt},       {"quantum:021", quantumType(21)},
        {"zip", std::nullopt},           {"", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parseCompressionMethod(c.name), c.type) << c.name;
        if (c.type) {
            EXPECT_EQ(parseCompressionMethod(compressionMethodName(*c.type)), c.type);
        }
    }
    EXPECT_EQ(compressionMethodName(0x0005), "type 0x0005");
    EXPECT_FALSE(writerCompresses(quantumType(9)));
    EXPECT_FALSE(writerCompresses(lzxType(22)));
}

// What the format cannot hold is refused, never wrapped: a folder of more
// than 65,535 blocks in one cabinet, a file or a folder above 32 bits, and a
// block above 16 bits. Sizes are declared (raw folders carry no file bytes),
// so nothing large is allocated.
TEST(CompressedFolder, WriterLimits) {
    CabSpec blocks;
    blocks.folders[0].blockSize = 1;
    blocks.files = {{.name = "many", .data = pattern(65535)}};
    EXPECT_EQ(writeCabinetSet(blocks).front().layout.blocks.size(), 65535u);
    blocks.files[0].data.push_back(1);
    EXPECT_THROW(writeCabinetSet(blocks), std::invalid_argument);

    const auto declared = [](std::vector<int64_t> sizes) {
        CabSpec spec;
        spec.folders[0].raw = true;
        for (size_t i = 0; i < sizes.size(); ++i)
            spec.files.push_back(
                {.name = "f" + std::to_string(i), .data = {}, .sizeOverride = sizes[i]});
        return spec;
    };
    const int64_t max32 = UINT32_MAX;
    EXPECT_NO_THROW(writeCabinetSet(declared({max32})));
    EXPECT_THROW(writeCabinetSet(declared({max32 + 1})), std::invalid_argument);
    EXPECT_NO_THROW(writeCabinetSet(declared({max32 / 2, max32 / 2 + 1})));
    EXPECT_THROW(writeCabinetSet(declared({max32 / 2 + 1, max32 / 2 + 1})), std::invalid_argument);

    CabSpec bigBlock;
    bigBlock.folders[0].rawBlocks = {{std::vector<uint8_t>(65536), 32768}};
    EXPECT_THROW(writeCabinetSet(bigBlock), std::invalid_argument);
    bigBlock.folders[0].rawBlocks[0].compressed.pop_back();
    EXPECT_NO_THROW(writeCabinetSet(bigBlock));
}
