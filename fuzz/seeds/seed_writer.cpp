// fuzz_seed_writer CORPUS_FOLDER: writes small seed inputs (a few KB per
// target) for every fuzz target into CORPUS_FOLDER/<target>/.
#include "cab_writer.h"
#include "lzx_encoder.h"
#include "quantum_encoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Root of the corpus, set by main before any seed function runs; put writes every seed below it,
// so it must be set first.
fs::path g_root;

// Each target gets its own subfolder, created on demand, and put overwrites a seed file of the
// same name there.
void put(const std::string &target, const std::string &name, const Bytes &bytes) {
    fs::create_directories(g_root / target);
    std::ofstream(g_root / target / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes bytesOf(const std::string &text) {
    return Bytes(text.begin(), text.end());
}

// Low byte first, matching how the connection fuzzer builds its UTF-16 units; with mark the bytes
// FF FE come first, so "ab" becomes FF FE 61 00 62 00.
Bytes utf16le(const std::u16string &text, bool mark) {
    Bytes out;
    if (mark) out = {0xFF, 0xFE};
    for (char16_t c : text) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// Repetitive text with some variety, and machine code with E8 calls.
Bytes textPayload(size_t size) {
    // The index steps through i = i*7+3, so the words come as specimen, cell, a line break,
    // tensile and so on rather than in list order; uint32_t wrapping only changes the order
    // further.
    static const char *const words[] = {"specimen ", "tensile ", "load ", "cell ", "\r\n",
                                        "VornTest ", "2024 ",    "mm ",   "kN ",   "yield "};
    Bytes out;
    for (uint32_t i = 0; out.size() < size; i = i * 7 + 3) {
        const std::string w = words[i % 10];
        out.insert(out.end(), w.begin(), w.end());
    }
    // The last word is usually cut off so that the payload is exactly size bytes.
    out.resize(size);
    return out;
}

// Each round adds a 9-byte pattern with an E8 byte followed by four operand bytes that vary with
// i; 700 bytes take 78 rounds (702 bytes), trimmed to 700.
Bytes codePayload(size_t size) {
    Bytes out;
    for (uint32_t i = 0; out.size() < size; ++i) {
        const uint8_t call[] = {0x55, 0x8B, 0xEC, 0xE8, uint8_t(i * 16), uint8_t(i), 0, 0, 0xC3};
        out.insert(out.end(), std::begin(call), std::end(call));
    }
    out.resize(size);
    return out;
}

// Blocks in the decoder targets' form: [output u16][input u16][bytes].
void appendBlock(Bytes &out, const Bytes &compressed, uint32_t outputSize) {
    // Both counts are stored as their two low bytes, little-endian, which is the order in which
    // runBlocks reads them with take16: output first, then input.
    const uint8_t head[] = {uint8_t(outputSize), uint8_t(outputSize >> 8),
                            uint8_t(compressed.size()), uint8_t(compressed.size() >> 8)};
    out.insert(out.end(), std::begin(head), std::end(head));
    out.insert(out.end(), compressed.begin(), compressed.end());
}

// Pairs each encoded LZX block with its uncompressed size so the cabinet writer stores the blocks
// as they are instead of compressing them itself.
std::vector<cabwriter::RawBlock> lzxRaw(const lzxenc::Encoded &encoded) {
    std::vector<cabwriter::RawBlock> blocks;
    for (size_t i = 0; i < encoded.blocks.size(); ++i)
        blocks.push_back({encoded.blocks[i], uint16_t(encoded.outputSizes[i])});
    return blocks;
}

std::vector<cabwriter::RawBlock> quantumRaw(const std::vector<QuantumBlock> &encoded) {
    std::vector<cabwriter::RawBlock> blocks;
    for (const QuantumBlock &b : encoded)
        blocks.push_back({b.bytes, uint16_t(b.outputSize)});
    return blocks;
}

// Both seeds' folder 0 holds the two files, each with a backslash-separated path, so extraction
// sees nested names.
cabwriter::CabSpec twoFiles(const Bytes &a, const Bytes &b, uint16_t type) {
    cabwriter::CabSpec spec;
    spec.folders[0].compressionType = type;
    spec.folders[0].blockSize = 1024;
    spec.files.push_back({.name = "docs\\readme.txt", .data = a});
    spec.files.push_back({.name = "bin\\tool.exe", .data = b, .attributes = 0x21});
    return spec;
}

void cabinetSeeds() {
    const Bytes text = textPayload(1500), code = codePayload(700);
    put("cab_reader", "stored.cab", cabwriter::writeCabinet(twoFiles(text, code, 0)));
    put("cab_reader", "mszip.cab",
        cabwriter::writeCabinet(twoFiles(text, code, cabwriter::kTypeMszip)));

    // The same MSZIP cabinet, but with reserved areas in the header, folder and data entries, so
    // the reader has to skip them.
    cabwriter::CabSpec reserved = twoFiles(text, code, cabwriter::kTypeMszip);
    reserved.headerReserveSize = 8;
    reserved.folderReserveSize = 4;
    reserved.dataReserveSize = 2;
    put("cab_reader", "reserve.cab", cabwriter::writeCabinet(reserved));

    // LZX and Quantum folders: raw blocks from the test encoders.
    Bytes both = text;
    // The LZX and Quantum streams cover text followed by code, because the folder's blocks must
    // decode to both files back to back.
    both.insert(both.end(), code.begin(), code.end());
    lzxenc::Options options;
    options.windowBits = 16;
    options.frameSize = 1024;
    options.e8FileSize = 12000000;
    // The window in the folder type (16) must match options.windowBits, or the reader would decode
    // with a different window than the encoder used.
    cabwriter::CabSpec lzx = twoFiles(text, code, cabwriter::lzxType(16));
    lzx.folders[0].rawBlocks = lzxRaw(lzxenc::compress(both, options));
    put("cab_reader", "lzx.cab", cabwriter::writeCabinet(lzx));

    cabwriter::CabSpec quantum = twoFiles(text, code, cabwriter::quantumType(12));
    quantum.folders[0].rawBlocks = quantumRaw(quantumCompress(both, 12, 1024));
    put("cab_reader", "quantum.cab", cabwriter::writeCabinet(quantum));

    // Folders as the writer compresses them for users.
    put("cab_reader", "lzx21_writer.cab",
        cabwriter::writeCabinet(twoFiles(text, code, cabwriter::lzxType(21))));
    // Without rawBlocks the writer compresses these folders itself, with the largest windows.
    put("cab_reader", "quantum21_writer.cab",
        cabwriter::writeCabinet(twoFiles(text, code, cabwriter::quantumType(21))));

    // A set of two cabinets with a file continued across them.
    cabwriter::CabSpec set = twoFiles(text, code, cabwriter::kTypeStored);
    // Text alone is 1500 stored bytes, so a 1400-byte limit forces the first file to continue into
    // a second cabinet.
    set.maxCabinetSize = 1400;
    std::vector<cabwriter::CabImage> images = cabwriter::writeCabinetSet(set);
    // The seed follows the cab_set input format: the first cabinet's length as 4 little-endian
    // bytes, then both cabinets. Only the first two images are used.
    if (images.size() >= 2) {
        Bytes seed(4);
        const uint32_t first = uint32_t(images[0].bytes.size());
        for (int i = 0; i < 4; ++i)
            seed[i] = uint8_t(first >> (8 * i));
        seed.insert(seed.end(), images[0].bytes.begin(), images[0].bytes.end());
        seed.insert(seed.end(), images[1].bytes.begin(), images[1].bytes.end());
        put("cab_set", "stored_set", seed);
    } else {
        // Without this check, failing to split would write no set seed and still exit with
        // success.
        std::fprintf(stderr, "the set seed did not split into two cabinets\n");
        std::exit(1);
    }
}

void decoderSeeds() {
    const Bytes text = textPayload(2000), code = codePayload(1200);

    // The leading 1 sets bit 0 of the flag byte, so the MSZIP fuzzer resets and goes on after a
    // failed block.
    Bytes mszip = {1};
    for (const cabwriter::RawBlock &b : cabwriter::mszipBlocks(text, 700))
        appendBlock(mszip, b.compressed, b.uncompressedSize);
    put("mszip", "text", mszip);

    // LZX: smallest and largest windows, each block kind, E8 translation.
    const struct {
        const char *name;
        int windowBits;
        lzxenc::BlockKind kind;
        uint32_t e8;
    } lzxCases[] = {{"verbatim15", 15, lzxenc::BlockKind::Verbatim, 0},
                    {"aligned21", 21, lzxenc::BlockKind::Aligned, 0},
                    {"uncompressed17", 17, lzxenc::BlockKind::Uncompressed, 0},
                    {"e8_18", 18, lzxenc::BlockKind::Verbatim, 12000000}};
    // Seeds with a nonzero e8 compress the code payload, whose E8 bytes the translation acts on;
    // the others compress text. kinds holds one kind, so every block is of that kind.
    for (const auto &c : lzxCases) {
        lzxenc::Options options;
        options.windowBits = c.windowBits;
        options.kinds = {c.kind};
        options.blockSize = 1500;
        options.frameSize = 1024;
        options.e8FileSize = c.e8;
        const Bytes &input = c.e8 ? code : text;
        lzxenc::Encoded encoded = lzxenc::compress(input, options);
        // Bit 7 asks for reset after errors; the low bits give windowBits - 15, which the fuzzer's
        // modulo 7 maps back (21 gives 6, so 15 + 6 = 21).
        Bytes seed = {uint8_t(0x80 | (c.windowBits - 15))};
        for (size_t i = 0; i < encoded.blocks.size(); ++i)
            appendBlock(seed, encoded.blocks[i], encoded.outputSizes[i]);
        put("lzx", c.name, seed);
    }

    // Quantum: small, middle and largest windows, in memory and spilled.
    for (int windowBits : {10, 15, 16, 21}) {
        for (bool spill : {false, true}) {
            // Spilled seeds are written only for windows 16 and 21.
            if (spill && windowBits < 16) continue;
            // Low bits windowBits - 10 survive the fuzzer's modulo 12 (21 gives 11); bit 6 selects
            // spill mode and bit 7 reset after errors.
            Bytes seed = {uint8_t(0x80 | (spill ? 0x40 : 0) | (windowBits - 10))};
            for (const QuantumBlock &b : quantumCompress(text, windowBits, 700))
                appendBlock(seed, b.bytes, b.outputSize);
            put("quantum", "w" + std::to_string(windowBits) + (spill ? "_spill" : ""), seed);
        }
    }
}

void platformSeeds() {
    const std::string ini = "; configuration\r\n[English]\r\nName=VornTest VRD\r\nProgramLnk=2\r\n"
                            "[Product]\r\nVersion=102030405\r\nDataFile=VornTest.cab\r\n"
                            "folder=\"VornTest\"\r\n[REGISTER]\r\nREGEDIT4\r\n";
    // The leading byte is the profile fuzzer's flag: bit 0 clear reads as English, and the wide
    // seed below uses 1 for Chinese.
    Bytes utf8 = {0};
    for (char c : ini)
        utf8.push_back(uint8_t(c));
    put("profile", "utf8.ini", utf8);
    Bytes wide = {1};
    const Bytes utf16 =
        utf16le(u"[Setup]\r\nName=\u4E07\u80FD\r\nVersion=+42\r\n[setup]\r\nx=1", true);
    wide.insert(wide.end(), utf16.begin(), utf16.end());
    put("profile", "utf16.ini", wide);

    put("regscript", "regedit4.reg",
        bytesOf("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VornTest]\r\n@=\"C:\\\\Vorn\"\r\n"
                "\"Count\"=dword:0000002a\r\n\"Bin\"=hex:01,02,\\\r\n  03\r\n"
                "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"));
    put("regscript", "version5.reg",
        utf16le(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n"
                u"\"Multi\"=hex(7):61,00,00,00,00,00\r\n\"Gone\"=-\r\n; note\r\n",
                true));

    // No byte order mark and no flag byte, since the connection fuzzer takes every input byte as
    // text.
    put("connection", "jet",
        utf16le(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source = a.mdb;"
                u"Jet OLEDB:Database Password=pw",
                false));

    // Settings file: signature, version 1, two records (user, then product).
    Bytes settings = {0, 0x02, 0x6F, 0x76, 0x74, 1, 0, 0, 0, 2, 0, 0, 0};
    // In each record header, the third byte matches the number of bytes that follow (8 for the
    // user record, 232 for the product record).
    const uint8_t user[] = {6, 0, 8, 0};
    settings.insert(settings.end(), std::begin(user), std::end(user));
    settings.insert(settings.end(), 8, 'u');
    const uint8_t product[] = {0, 0, 232, 0};
    settings.insert(settings.end(), std::begin(product), std::end(product));
    settings.insert(settings.end(), 232, 0);
    put("settings_file", "records", settings);
    // Byte 0 is the fuzzer's mode byte, not part of the file: 0 runs single record writes, and 1
    // runs the whole user-and-version update over the same file bytes.
    settings[0] = 1;
    put("settings_file", "update", settings);
}

} // namespace

int main(int argc, char **argv) {
    // Exit code 2 for wrong usage, 1 (from cabinetSeeds) when the set does not split, and 0 once
    // every seed has been written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer CORPUS_FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    cabinetSeeds();
    decoderSeeds();
    platformSeeds();
    return 0;
}
