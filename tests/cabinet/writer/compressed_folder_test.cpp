// Folders the writer compresses itself, read back by our reader and decoders:
// every method and window, empty and one-byte files, data that reaches past
// the window, sets whose blocks are split between cabinets, and the LZX
// compressor's choices of block kind and call translation.
#include "cab_writer.h"
#include "lzx_encoder.h"
#include "set_round_trip.h"

#include "test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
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
    const int bits = windowBitsOf(type);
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

namespace {

// Bits of an LZX stream in the order the decoder reads them: 16-bit
// little-endian words, most significant bit first.
class StreamBits {
public:
    explicit StreamBits(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
    uint32_t take(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++at_) {
            const size_t word = at_ / 16 * 2;
            const uint16_t bits = uint16_t(bytes_.at(word) | bytes_.at(word + 1) << 8);
            value = value << 1 | ((bits >> (15 - at_ % 16)) & 1);
        }
        return value;
    }

private:
    const std::vector<uint8_t> &bytes_;
    size_t at_ = 0;
};

// Up to `size` bytes of this test program's machine code: its ELF ".text"
// section (whatever the build adds around it).
std::vector<uint8_t> ownMachineCode(size_t size) {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    const auto get = [&](size_t at, int bytes) {
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | file.at(at + size_t(i));
        return v;
    };
    const size_t sections = get(0x28, 8), entrySize = get(0x3A, 2), count = get(0x3C, 2);
    const size_t names = get(sections + get(0x3E, 2) * entrySize + 0x18, 8);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = sections + i * entrySize;
        const char *name = reinterpret_cast<const char *>(&file.at(names + get(entry, 4)));
        if (std::string(name) != ".text") continue;
        const size_t offset = get(entry + 0x18, 8),
                     length = std::min<size_t>(get(entry + 0x20, 8), size);
        return std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + length);
    }
    return {};
}

// UTF-8 text of CJK characters U+8000..U+8FFF: every one starts with 0xE8.
std::vector<uint8_t> cjkText(size_t size) {
    std::vector<uint8_t> out;
    uint32_t seed = 11;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t c = 0x8000 + (seed >> 16) % 64 * 37;
        out.insert(out.end(),
                   {0xE8, uint8_t(0x80 | ((c >> 6) & 0x3F)), uint8_t(0x80 | (c & 0x3F))});
        if ((seed >> 8) % 7 == 0) out.push_back(' ');
    }
    return out;
}

// 16-byte records whose middle is one of a few patterns: the matches lie a
// multiple of 16 back, so the low bits of their offsets repeat.
std::vector<uint8_t> records(size_t count) {
    const std::vector<uint8_t> noise = pattern(count * 8, 5);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) {
        out.insert(out.end(), noise.begin() + i * 8, noise.begin() + i * 8 + 4);
        for (int b = 0; b < 8; ++b)
            out.push_back(uint8_t("ABCDEFGH"[b] + noise[i * 8 + 4] % 6));
        out.insert(out.end(), noise.begin() + i * 8 + 4, noise.begin() + i * 8 + 8);
    }
    return out;
}

} // namespace

// The LZX compressor decides per stream whether to translate x86 calls and
// per block which kind pays; every choice must still read back.
TEST(CompressedFolder, LzxChoosesTranslationAndBlockKindByTheData) {
    constexpr uint32_t kVerbatim = 1, kAligned = 2, kUncompressed = 3, kAny = 0;
    const struct {
        const char *name;
        std::vector<uint8_t> data;
        bool translated;
        uint32_t firstKind;
    } cases[] = {
        {"x86 code", ownMachineCode(300000), true, kAny},
        {"CJK text full of 0xE8", cjkText(200000), false, kAny},
        {"records at multiples of 16", records(20000), false, kAligned},
        {"noise", pattern(100000), false, kUncompressed},
        {"one repeated byte", std::vector<uint8_t>(100000, 'x'), false, kVerbatim},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.data.size(), 50000u);
        const lzxenc::Encoded encoded = lzxenc::compressFolder(c.data, 21);
        ASSERT_FALSE(encoded.blocks.empty());
        StreamBits bits(encoded.blocks[0]);
        EXPECT_EQ(bits.take(1) == 1, c.translated);
        if (c.translated) bits.take(32);
        if (c.firstKind != kAny) {
            EXPECT_EQ(bits.take(3), c.firstKind);
        }

        CabSpec spec;
        spec.folders[0].compressionType = lzxType(21);
        spec.files = {{.name = "data", .data = c.data}};
        expectSetRoundTrip(spec, {{"data", c.data}}, false);
    }
}
