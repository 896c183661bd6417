// The fendra command: listings, testing and extracting whole sets, and the
// exit status with one clear message naming the file and the reason.
#include "cab_writer.h"
#include "temp_dir.h"

#include "test_bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace cabwriter;
namespace fs = std::filesystem;

namespace {

// Holds the tool's exit code, or -1 when it did not exit normally (for example, when a signal
// killed it), so that it never matches an expected status; it also holds everything written to
// stdout and stderr.
struct CliRun {
    int status;
    std::string out, err;
};

std::string slurp(const std::string &path) {
    std::vector<uint8_t> bytes = TempDir::read(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the tool through the shell from inside dir, so cabinet names and -d folders in arguments
// are relative to it. The arguments are pasted in unquoted and split on spaces as a typed command
// line would. Stdin comes from /dev/null so that nothing can wait for input.
CliRun fendra(const TempDir &dir, const std::string &arguments) {
    // VORN_FENDRA_TOOL must expand to a string literal, because it is joined to the neighbouring
    // literals at compile time.
    std::string command = "cd '" + dir.str() + "' && '" VORN_FENDRA_TOOL "' " + arguments +
                          " >stdout.txt 2>stderr.txt </dev/null";
    int rc = std::system(command.c_str());
    CliRun run{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir / "stdout.txt"),
               slurp(dir / "stderr.txt")};
    // The capture files are deleted after each run so that later listings or extractions into the
    // same folder see only what the test put there.
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return run;
}

// Three cabinets: "big" runs through all of them; "other" begins in the
// third, in a folder of its own.
CabSpec setSpec() {
    CabSpec spec;
    // With at most 20000 bytes per cabinet, the 50000-byte big.bin cannot fit in one cabinet, and
    // the set comes out as three cabinets, as ExtractsEveryFileOfASetOnce asserts.
    spec.maxCabinetSize = 20000;
    spec.folders.resize(2);
    spec.folders[0].blockSize = 4096;
    // The sizes add up to 1000 + 50000 + 10 + 900 = 51910, the byte total the extract and test
    // commands must report. Attribute 0x21 includes the read-only bit 0x01.
    spec.files = {{.name = "head.txt", .data = pattern(1000)},
                  {.name = "big.bin", .data = pattern(50000, 7), .attributes = 0x21},
                  {.name = "docs\\tail.txt", .data = pattern(10, 9)},
                  {.name = "other.txt", .data = pattern(900, 4)}};
    // other.txt goes into the second folder, so one set holds two folders.
    spec.files[3].folder = 1;
    return spec;
}

} // namespace

TEST(FendraCli, ListShowsEntriesAndTotals) {
    TempDir dir;
    CabSpec spec;
    spec.folders = {CabFolderSpec{}, CabFolderSpec{}};
    spec.folders[1].compressionType = lzxType(21);
    // A single raw block of one zero byte that declares no output. Because b.bin is empty, the
    // folder's method can be listed without decoding anything.
    spec.folders[1].rawBlocks = {{{0}, 0}};
    spec.files = {
        {.name = "dir\\a.txt",
         .data = pattern(123),
         .date = dosDate(2003, 4, 5),
         .time = dosTime(6, 7, 8),
         .attributes = 0x61},
        {.name = "b.bin", .data = {}, .folder = 1, .sizeOverride = 0},
    };
    writeCabinetFiles(spec, dir.str());
    CliRun run = fendra(dir, "list set1.cab");
    EXPECT_EQ(run.status, 0) << run.err;
    // The expected line pins the column layout: the size right-aligned in ten places, the date and
    // time from the DOS fields, the attribute letters, and the method name before the path.
    EXPECT_NE(run.out.find("       123  2003-04-05 06:07:08  r--ax stored      dir\\a.txt\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("LZX:21"), std::string::npos) << run.out;
    // The empty b.bin counts as a file but adds no bytes, so the total is 2 files and 123 bytes.
    EXPECT_NE(run.out.find("2 files, 123 bytes\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(FendraCli, ExtractsEveryFileOfASetOnce) {
    TempDir dir;
    CabSpec spec = setSpec();
    ASSERT_EQ(writeCabinetFiles(spec, dir.str()).size(), 3u);
    CliRun run = fendra(dir, "extract set1.cab -d out");
    ASSERT_EQ(run.status, 0) << run.err;
    // big.bin spans all three cabinets but is counted once, so the totals are 4 files and 51910
    // bytes.
    EXPECT_EQ(run.out, "Extracted 4 files, 51910 bytes\n");
    for (const CabFileSpec &file : spec.files) {
        std::string name = file.name;
        // Backslashes in cabinet names become folder separators, so "docs\tail.txt" lands in
        // out/docs/tail.txt.
        std::replace(name.begin(), name.end(), '\\', '/');
        EXPECT_EQ(TempDir::read(dir / ("out/" + name)), file.data) << name;
    }
    // The read-only attribute on big.bin must leave the extracted file without owner write
    // permission.
    EXPECT_EQ(fs::status(dir / "out/big.bin").permissions() & fs::perms::owner_write,
              fs::perms::none);

    run = fendra(dir, "test set1.cab");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "OK: 4 files, 51910 bytes\n");
}

TEST(FendraCli, FailuresExitNonZeroWithOneMessage) {
    TempDir dir;
    writeCabinetFiles(setSpec(), dir.str());
    // alone1.cab is a byte copy of set1.cab, so it still names set2.cab as its next cabinet.
    fs::copy(dir / "set1.cab", dir / "alone1.cab");
    TempDir::write(dir / "notes.txt", pattern(50));
    ASSERT_EQ(::mkfifo((dir / "fifo.cab").c_str(), 0644), 0);
    CabSpec corrupt;
    corrupt.checksums = Checksums::Corrupt;
    corrupt.files = {{.name = "a", .data = pattern(10)}};
    corrupt.cabinetName = [](size_t) { return std::string("corrupt.cab"); };
    writeCabinetFiles(corrupt, dir.str());
    CabSpec version = corrupt;
    version.checksums = Checksums::Compute;
    version.cabinetName = [](size_t) { return std::string("version.cab"); };
    // The version number is put into the header while the checksums stay valid, so the only fault
    // is the unknown version.
    writeCabinetFiles(version, dir.str(), {.version = 0x0104});
    CabSpec unsafe = version;
    // A ".." component in an entry name must be refused, and the message must say the name reaches
    // outside.
    unsafe.files[0].name = "..\\escape.txt";
    unsafe.cabinetName = [](size_t) { return std::string("unsafe.cab"); };
    writeCabinetFiles(unsafe, dir.str());

    struct Case {
        const char *arguments;
        // Failures of the work exit with 1; usage mistakes exit with 2.
        int status;
        std::vector<std::string> message; // parts of the one line on stderr
    } cases[] = {
        {"extract absent.cab",
         1,
         {"absent.cab", "No such file or directory", "cabErrCabinetNotFound"}},
        {"extract fifo.cab",
         1,
         {"fifo.cab", "is a FIFO, not a regular file", "cabErrCabinetNotFound"}},
        {"list /dev/zero", 1, {"/dev/zero", "is a character device", "cabErrCabinetNotFound"}},
        {"test .", 1, {".: is a folder, not a cabinet file", "cabErrCabinetNotFound"}},
        {"list notes.txt", 1, {"notes.txt", "cabErrNotACabinet"}},
        {"test corrupt.cab", 1, {"corrupt.cab", "cabErrCorruptCabinet"}},
        {"extract version.cab", 1, {"version.cab", "cabErrUnknownVersion", "0x0104"}},
        {"extract unsafe.cab -d out", 1, {"unsafe.cab", "..\\escape.txt", "outside"}},
        {"extract alone1.cab -d out", 1, {"set2.cab", "cabErrCabinetNotFound"}},
        {"extract set2.cab -d out", 1, {"set2.cab", "big.bin", "earlier cabinet"}},
        {"", 2, {"no command"}},
        {"unpack set1.cab", 2, {"unknown command 'unpack'"}},
        {"extract", 2, {"no cabinet"}},
        {"extract set1.cab -d", 2, {"-d needs a folder"}},
    };
    for (const Case &c : cases) {
        // set2.cab is moved aside only for the alone1 case, so the set cannot be followed, and it
        // is restored at once because the later set2.cab case needs it.
        if (std::string(c.arguments).find("alone1") != std::string::npos)
            fs::rename(dir / "set2.cab", dir / "set2.away");
        CliRun run = fendra(dir, c.arguments);
        if (std::string(c.arguments).find("alone1") != std::string::npos)
            fs::rename(dir / "set2.away", dir / "set2.cab");
        EXPECT_EQ(run.status, c.status) << c.arguments;
        // Keeps the first line including its newline. If there is no newline, npos + 1 wraps to 0
        // and first is empty, which then fails the prefix check.
        std::string first = run.err.substr(0, run.err.find('\n') + 1);
        // rfind at position 0 returns 0 only when the text starts with "fendra: ".
        EXPECT_EQ(first.rfind("fendra: ", 0), 0u) << c.arguments << ": " << run.err;
        for (const std::string &part : c.message)
            EXPECT_NE(first.find(part), std::string::npos) << c.arguments << ": " << run.err;
        // Only failures (status 1) must print exactly one line; usage errors may print more.
        if (c.status == 1) {
            EXPECT_EQ(run.err, first) << "one line: " << c.arguments;
        }
    }
    // The unsafe entry must not have been written one level above out.
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
}

TEST(FendraCli, AFileCutShortByADamagedCabinetIsRemoved) {
    TempDir dir;
    CabSpec spec;
    spec.folders.resize(1);
    spec.folders[0].blockSize = 4096;
    spec.files = {{.name = "whole.txt", .data = pattern(1000)},
                  {.name = "cut.bin", .data = pattern(50000, 3)}};
    spec.cabinetName = [](size_t) { return std::string("cut.cab"); };
    writeCabinetFiles(spec, dir.str());
    // Cutting 10000 bytes off the end is expected to damage cut.bin's data but leave whole.txt
    // intact.
    fs::resize_file(dir / "cut.cab", fs::file_size(dir / "cut.cab") - 10000);

    CliRun run = fendra(dir, "extract cut.cab -d out");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("while extracting 'cut.bin'"), std::string::npos) << run.err;
    EXPECT_EQ(TempDir::read(dir / "out/whole.txt"), pattern(1000));
    // The partly written cut.bin must be gone, not left truncated.
    EXPECT_FALSE(fs::exists(dir / "out/cut.bin"));
}

TEST(FendraCli, HelpDescribesTheCommands) {
    TempDir dir;
    CliRun run = fendra(dir, "--help");
    EXPECT_EQ(run.status, 0);
    for (const char *word : {"list", "test", "extract", "-d FOLDER"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

// A name cannot reach the terminal raw or forge a listing line.
TEST(FendraCli, ListEscapesControlCharactersInNames) {
    TempDir dir;
    CabSpec spec;
    spec.files = {{.name = "red\x1b[31m\nforged.txt", .data = pattern(5)}};
    writeCabinetFiles(spec, dir.str());
    CliRun run = fendra(dir, "list set1.cab");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    // The escape byte shows as the text \x1b and the newline as \n, so the name stays on one line.
    EXPECT_NE(run.out.find("red\\x1b[31m\\nforged.txt"), std::string::npos) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << "header, entry, totals";
}
