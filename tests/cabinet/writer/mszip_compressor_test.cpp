// The MSZIP compressor's blocks read back by our decoder and by zlib's inflate
// (each block with the previous one as dictionary): the edges of the block
// size, runs and copies that stretch the match limits, incompressible data,
// real text and code, small block sizes and every kind of level.
#include "cab_writer.h"
#include "mszip_test_support.h"

#include "test_bytes.h"

#include <gtest/gtest.h>

#include <link.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

using namespace cabwriter;
using mszip_test::Bytes;

namespace {

Bytes readFile(const std::string &path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > limit) bytes.resize(limit);
    return bytes;
}

// System headers as real text.
Bytes systemHeaders() {
    Bytes text;
    for (const char *name : {"stdio.h", "stdlib.h", "string.h", "unistd.h", "fcntl.h"}) {
        const Bytes header = readFile(std::string("/usr/include/") + name, 1 << 20);
        text.insert(text.end(), header.begin(), header.end());
    }
    return text;
}

// A shared library this process has loaded (the C++ runtime) as real code.
Bytes loadedLibrary() {
    std::string path;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("libstdc++") == std::string::npos) return 0;
            *static_cast<std::string *>(found) = name;
            return 1;
        },
        &path);
    return path.empty() ? Bytes{} : readFile(path, 300000);
}

// Random bytes, then the same bytes again: the second copy is all matches of
// the longest length at the farthest distance, across the block boundary.
Bytes blockTwice() {
    const Bytes once = pattern(32768, 5);
    Bytes bytes = once;
    bytes.insert(bytes.end(), once.begin(), once.end());
    return bytes;
}

std::vector<Bytes> compressedOf(const std::vector<RawBlock> &blocks) {
    std::vector<Bytes> compressed;
    for (const RawBlock &b : blocks)
        compressed.push_back(b.compressed);
    return compressed;
}

// Every block is "CK" plus deflate that yields its bytes, through our decoder
// and through zlib with the previous block as dictionary.
void expectRoundTrip(const Bytes &data, const std::vector<RawBlock> &blocks, uint32_t blockSize) {
    ASSERT_EQ(blocks.size(), (data.size() + blockSize - 1) / blockSize);
    mszip_test::Decoder decoder;
    Bytes decoded;
    ASSERT_EQ(decoder.decodeFolder(compressedOf(blocks), decoded), decOk);
    EXPECT_TRUE(decoded == data) << "our decoder gave other bytes";
    for (size_t i = 0; i < blocks.size(); ++i) {
        const size_t start = i * blockSize;
        ASSERT_EQ(blocks[i].uncompressedSize, std::min<size_t>(blockSize, data.size() - start));
        ASSERT_GE(blocks[i].compressed.size(), 3u);
        ASSERT_EQ(blocks[i].compressed[0], 'C');
        ASSERT_EQ(blocks[i].compressed[1], 'K');
        const Bytes previous =
            i ? Bytes(data.begin() + long(start - blockSize), data.begin() + long(start)) : Bytes{};
        const mszip_test::ZlibVerdict zlib =
            mszip_test::inflateWithZlib(blocks[i].compressed, previous);
        ASSERT_TRUE(zlib.complete) << "block " << i;
        ASSERT_TRUE(std::equal(zlib.out.begin(), zlib.out.end(), data.begin() + long(start),
                               data.begin() + long(start + blocks[i].uncompressedSize)) &&
                    zlib.out.size() == blocks[i].uncompressedSize)
            << "zlib gave other bytes for block " << i;
    }
}

size_t totalSize(const std::vector<RawBlock> &blocks) {
    size_t total = 0;
    for (const RawBlock &b : blocks)
        total += b.compressed.size();
    return total;
}

} // namespace

TEST(MszipCompressor, BlocksReadBackByOurDecoderAndZlib) {
    const Bytes text = systemHeaders(), code = loadedLibrary();
    ASSERT_GT(text.size(), 100000u) << "the system headers are missing";
    ASSERT_GT(code.size(), 100000u) << "no C++ runtime library found";
    const struct {
        const char *name;
        Bytes data;
        uint32_t blockSize = 32768;
        int level = 6;
    } cases[] = {
        {"one byte", {0x42}},
        {"exactly one block", Bytes(text.begin(), text.begin() + 32768)},
        {"one block and a byte", Bytes(text.begin(), text.begin() + 32769)},
        {"run of one byte", Bytes(100000, 0x41)},
        {"block repeated at the farthest distance", blockTwice()},
        {"random bytes", pattern(70000, 3)},
        {"system headers", text},
        {"shared library", code},
        {"headers at level 1", text, 32768, 1},
        {"library at level 9", code, 32768, 9},
        {"headers stored", text, 32768, 0},
        {"blocks of one byte", Bytes(text.begin(), text.begin() + 3000), 1},
        {"blocks of 777 bytes", text, 777},
        {"blocks of 32767 bytes, library", code, 32767, 9},
        {"run in blocks of 1001 bytes", Bytes(5000, 0), 1001, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RawBlock> blocks = mszipBlocks(c.data, c.blockSize, c.level);
        expectRoundTrip(c.data, blocks, c.blockSize);
    }
}

// The shape of the output where the choice is plain: runs and copies shrink
// to a few bits per match, incompressible blocks are stored (type 00, five
// bytes of header), and no data gives no blocks.
TEST(MszipCompressor, ChoosesTheSmallestForm) {
    EXPECT_TRUE(mszipBlocks({}).empty());

    EXPECT_LT(totalSize(mszipBlocks(Bytes(100000, 0x41))), 400u);

    const std::vector<RawBlock> twice = mszipBlocks(blockTwice());
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_LT(twice[1].compressed.size(), 400u) << "the copy did not reach into the first block";

    const Bytes noise = pattern(70000, 3);
    for (int level : {0, 1, 6, 9}) {
        for (const RawBlock &b : mszipBlocks(noise, 32768, level)) {
            EXPECT_EQ(b.compressed[2] & 0x7, 1) << "a final stored block at level " << level;
            EXPECT_EQ(b.compressed.size(), 2u + 5u + b.uncompressedSize) << "level " << level;
        }
    }
}

TEST(MszipCompressor, RefusesBlockSizesAndLevelsOutOfRange) {
    const Bytes data(10, 1);
    for (const auto &[blockSize, level] :
         {std::pair{0u, 6}, {32769u, 6}, {32768u, 10}, {32768u, -2}}) {
        EXPECT_THROW(mszipBlocks(data, blockSize, level), std::invalid_argument)
            << blockSize << " " << level;
    }
    EXPECT_NO_THROW(mszipBlocks(data, 32768, -1));
}
