// fendra extract with patterns, -p and --encoding, and list --long: the
// command end to end over cabinets written with byte names of every kind.
#include "cab_writer.h"
#include "temp_dir.h"
#include "test_bytes.h"
#include "tool_run.h"

#include <gtest/gtest.h>

using namespace cabwriter;
namespace fs = std::filesystem;

namespace {

// Runs fendra in an English locale, where names default to code page 1252.
ToolRun fendra(const TempDir &dir, const std::string &arguments) {
    // LC_ALL is set in this process before each run and stays set afterwards.
    setenv("LC_ALL", "C.UTF-8", 1);
    return runTool(VORN_FENDRA_TOOL, dir, arguments);
}

// Four entries in two folders; "tail.bin" lies in the second folder.
CabSpec selectionSpec() {
    CabSpec spec;
    // Folder 0 uses MSZIP, and folder 1 keeps whatever compression type resize gave it. The names
    // mix letter case and use the backslashes stored in cabinets.
    spec.folders.resize(2);
    spec.folders[0].compressionType = kTypeMszip;
    spec.files = {{.name = "Setup.INI", .data = pattern(300, 1)},
                  {.name = "docs\\readme.txt", .data = pattern(40000, 2)},
                  {.name = "docs\\sub\\deep.txt", .data = pattern(10, 3)},
                  {.name = "tail.bin", .data = pattern(70, 4), .folder = 1}};
    // Whatever the index, the cabinet is named sel.cab.
    spec.cabinetName = [](size_t) { return std::string("sel.cab"); };
    return spec;
}

std::string bytesOf(const std::vector<uint8_t> &data) {
    return std::string(data.begin(), data.end());
}

} // namespace

TEST(FendraExtractSelect, PatternsChooseTheEntries) {
    const CabSpec spec = selectionSpec();
    struct Case {
        std::string patterns;
        std::vector<std::string> written; // below out/
        int status;
    } cases[] = {
        {"'*.ini'", {"Setup.INI"}, 0},
        {"'docs/*'", {"docs/readme.txt"}, 0},
        {"'DOCS/*/*' tail.bin", {"docs/sub/deep.txt", "tail.bin"}, 0},
        {"'*'", {"Setup.INI", "tail.bin"}, 0},
        {"'*.ini' '*.exe'", {"Setup.INI"}, 1}, // one pattern matched nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.patterns);
        TempDir dir;
        writeCabinetFiles(spec, dir.str());
        ToolRun run = fendra(dir, "extract sel.cab -d out " + c.patterns);
        // The status is 1 when any pattern matches nothing, yet the entries that did match are
        // still written.
        EXPECT_EQ(run.status, c.status) << run.err;
        std::vector<std::string> written;
        // The written paths are sorted because the directory walk returns them in no fixed order.
        for (const auto &entry : fs::recursive_directory_iterator(dir / "out"))
            if (entry.is_regular_file())
                written.push_back(fs::relative(entry.path(), dir / "out").string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written);
        if (c.status) {
            EXPECT_NE(run.err.find("no entry matches '*.exe'"), std::string::npos) << run.err;
        }
    }
}

TEST(FendraExtractSelect, StandardOutputTakesTheBytesInCabinetOrder) {
    TempDir dir;
    const CabSpec spec = selectionSpec();
    writeCabinetFiles(spec, dir.str());
    // Bytes come out in cabinet order (Setup.INI, readme.txt, tail.bin), not in pattern order. The
    // lower-case setup.ini still matches.
    ToolRun run = fendra(dir, "extract sel.cab -p tail.bin 'docs/*' setup.ini");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, bytesOf(spec.files[0].data) + bytesOf(spec.files[1].data) +
                           bytesOf(spec.files[3].data));
    EXPECT_EQ(run.err, "");
    // -p writes nothing to disk.
    EXPECT_FALSE(fs::exists(dir / "Setup.INI"));

    run = fendra(dir, "extract sel.cab -p");
    ASSERT_EQ(run.status, 0) << run.err;
    // With no patterns, all four entries are written: 300 + 40000 + 10 + 70 = 40380 bytes.
    EXPECT_EQ(run.out.size(), 40380u);

    // -p together with -d is a usage error, and nothing reaches standard output.
    run = fendra(dir, "extract sel.cab -p -d out");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
}

TEST(FendraExtractSelect, NamesAreDecodedByAttributeAndCodePage) {
    // With 0x80 set the name is read as UTF-8. Without it, a name that is already valid UTF-8 is
    // kept, and any other name is decoded with 1252 in this locale, or with the page that
    // --encoding gives as cp936 or as a bare number.
    struct Case {
        std::string stored;
        uint16_t attributes;
        const char *encoding; // --encoding, if any
        std::string written;  // the file's name below out/, UTF-8
    } cases[] = {
        {"r\xC3\xA9sum\xC3\xA9.txt", 0xA0, "", "résumé.txt"},
        {"r\xC3\xA9sum\xC3\xA9.txt", 0x20, "", "résumé.txt"}, // valid UTF-8 stays
        {"r\xE9sum\xE9.txt", 0x20, "", "résumé.txt"},         // 1252
        {"\xD6\xD0\xCE\xC4.txt", 0x20, "--encoding cp936", "中文.txt"},
        {"dir\\\x83\x5C.txt", 0x20, "--encoding 932", "dir/ソ.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        TempDir dir;
        CabSpec spec;
        spec.files = {{.name = c.stored, .data = pattern(20), .attributes = c.attributes}};
        spec.cabinetName = [](size_t) { return std::string("names.cab"); };
        writeCabinetFiles(spec, dir.str());
        ToolRun run = fendra(dir, std::string("extract names.cab -d out ") + c.encoding);
        ASSERT_EQ(run.status, 0) << run.err;
        // The file appears under its decoded UTF-8 name, and stored backslashes become folders.
        EXPECT_EQ(TempDir::read(dir / ("out/" + c.written)), pattern(20));
        std::string shown = c.written;
        std::replace(shown.begin(), shown.end(), '/', '\\');
        run = fendra(dir, std::string("list names.cab ") + c.encoding);
        // list shows the name with backslashes, after a space and at the end of its line.
        EXPECT_NE(run.out.find(" " + shown + "\n"), std::string::npos) << run.out;
    }
    TempDir dir;
    // x.cab does not exist, yet the status is 2, the usage code, because of the unknown page
    // number.
    EXPECT_EQ(fendra(dir, "list x.cab --encoding 99999").status, 2);
}

TEST(FendraExtractSelect, LongListingShowsEachFolder) {
    TempDir dir;
    CabSpec spec = selectionSpec();
    // The 30000-byte limit splits the set into members named part1.cab, part2.cab and so on, from
    // index + 1.
    spec.maxCabinetSize = 30000;
    spec.cabinetName = [](size_t i) { return "part" + std::to_string(i + 1) + ".cab"; };
    writeCabinetFiles(spec, dir.str());
    ToolRun run = fendra(dir, "list part1.cab --long");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Folder  Method      Window   Blocks   Compressed Uncompressed  Ratio"),
              std::string::npos)
        << run.out;
    // The first 32 KB block of random bytes does not fit: only its first
    // part is here, which yields nothing until joined with the rest.
    EXPECT_NE(run.out.find("     0  MSZIP       32 KB         1"), std::string::npos) << run.out;
    // A folder whose data goes on into the next cabinet shows 0 uncompressed bytes and a dash in
    // place of a ratio.
    EXPECT_NE(run.out.find("            0      - (continued in the next cabinet)\n"),
              std::string::npos)
        << run.out;

    run = fendra(dir, "list part2.cab -l");
    ASSERT_EQ(run.status, 0) << run.err;
    // The second folder, holding tail.bin, is stored as is: 70 bytes in, 70 bytes out, a ratio of
    // 100.0%.
    EXPECT_NE(run.out.find("stored      -             1           70           70 100.0%"),
              std::string::npos)
        << run.out;
}
