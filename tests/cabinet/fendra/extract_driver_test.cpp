// The two-pass driver behind Fendra on real files: contents, folders, dates,
// read-only bits, progress texts and percentages, the standard-output
// messages, and the refusals that keep every write inside the destination.
#include "cab_writer.h"
#include "extract_driver.h"
#include "extract_session.h"
#include "lzx_encoder.h"
#include "name_display.h"
#include "output_channels.h"
#include "output_files.h"
#include "quantum_encoder.h"
#include "temp_dir.h"
#include "terminal_progress.h"

#include "test_bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace cabwriter;
namespace fs = std::filesystem;

namespace {

// Keeps every status, percentage and report in call order, so a test can compare the whole
// sequence a run produced.
class RecordingSink : public ProgressSink {
public:
    void setStatus(const std::string &text) override { statuses.push_back(text); }
    void setPercent(int percent) override { percents.push_back(percent); }
    void report(const std::string &message) override { reports.push_back(message); }
    std::vector<std::string> statuses;
    std::vector<int> percents;
    std::vector<std::string> reports;
};

// Progress is dropped. percentage is the bar value the driver starts from.
bool extract(const std::string &cabinet, const std::string &destination, int percentage = 0) {
    NullProgress sink;
    ExtractDriver driver(sink, percentage);
    return driver.run(cabinet, destination);
}

// The check names the path when stat fails, and the zeroed struct is returned in that case.
struct stat statOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// A stored folder and an MSZIP folder (decoded by the MSZIP decoder).
CabSpec sampleSpec() {
    // Only docs\deep\x.txt names folder 1. Attributes 0x21 and 0x27 both set bit 0, so two outputs
    // must end up read-only. The backslashed names need folders created, and "empty" covers a
    // zero-length entry.
    CabSpec spec;
    spec.folders.resize(2);
    spec.folders[1].compressionType = kTypeMszip;
    spec.files = {
        {.name = "readme.txt",
         .data = pattern(3000),
         .date = dosDate(2001, 2, 3),
         .time = dosTime(4, 5, 6)},
        {.name = "bin\\tool", .data = pattern(70000, 2), .attributes = 0x21},
        {.name = "docs\\deep\\x.txt",
         .data = std::vector<uint8_t>(90000, 'x'),
         .attributes = 0x27,
         .folder = 1},
        {.name = "empty", .data = {}},
    };
    return spec;
}

} // namespace

TEST(ExtractDriver, ExtractsContentsFoldersDatesAndReadOnly) {
    // Runs once without and once with a trailing slash on the destination; both must put the files
    // in the same place.
    for (const char *suffix : {"", "/"}) {
        TempDir dir;
        CabSpec spec = sampleSpec();
        writeCabinetFiles(spec, dir.str(), {});
        std::string cabinet = dir / "set1.cab";
        std::string dest = dir / "out";
        fs::create_directory(dest);
        ASSERT_TRUE(extract(cabinet, dest + suffix)) << "suffix '" << suffix << "'";
        for (const CabFileSpec &file : spec.files) {
            std::string name = file.name;
            // Cabinet names separate folders with backslashes; on disk they become slashes.
            std::replace(name.begin(), name.end(), '\\', '/');
            std::string path = dest + "/" + name;
            EXPECT_EQ(TempDir::read(path), file.data) << name;
            struct stat st = statOf(path);
            int64_t expected = 0;
            // The expected time comes from the conversion the driver uses, so a file with no date
            // given is checked against whatever its default date converts to.
            ASSERT_TRUE(outputfiles::dosToUnixTime(file.date, file.time, &expected));
            EXPECT_EQ(st.st_mtime, expected) << name;
            // The access time must not be set to the cabinet date along with the modification
            // time.
            EXPECT_NE(st.st_atime, st.st_mtime) << "access time is left alone: " << name;
            // Attribute bit 0 means read-only: such a file must have no write bit for anyone, and
            // every other file at least one.
            EXPECT_EQ((st.st_mode & 0222) == 0, (file.attributes & 1) != 0) << name;
        }
    }
}

// One cabinet with a folder of each method, each decoded by its decoder and
// written to real files.
TEST(ExtractDriver, ExtractsFoldersOfEveryMethod) {
    // 120000 bytes taken from "abcdefgh " at (i*i/7)%9: repetitive enough to compress, but uneven
    // enough that the encoders have real matches to find.
    std::vector<uint8_t> text(120000);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = uint8_t("abcdefgh "[(i * i / 7) % 9]);
    CabSpec spec;
    spec.folders.resize(4);
    spec.folders[1].compressionType = kTypeMszip;
    // The Quantum and LZX folders get blocks from the test encoders, each paired with the size it
    // decodes to; the two use the same window value (16 and 17).
    spec.folders[2].compressionType = quantumType(16);
    for (const QuantumBlock &b : quantumCompress(text, 16))
        spec.folders[2].rawBlocks.push_back({b.bytes, uint16_t(b.outputSize)});
    spec.folders[3].compressionType = lzxType(17);
    lzxenc::Options options;
    options.windowBits = 17;
    lzxenc::Encoded lzx = lzxenc::compress(text, options);
    for (size_t i = 0; i < lzx.blocks.size(); ++i)
        spec.folders[3].rawBlocks.push_back({lzx.blocks[i], uint16_t(lzx.outputSizes[i])});
    // The split at 50000 puts two files in each folder, so the second file starts in the middle of
    // the decoded stream.
    std::vector<uint8_t> head(text.begin(), text.begin() + 50000);
    std::vector<uint8_t> tail(text.begin() + 50000, text.end());
    const char *methods[] = {"stored", "mszip", "quantum", "lzx"};
    // The folder index matches methods, so each method's files go under a folder named after it.
    for (uint16_t folder = 0; folder < 4; ++folder) {
        std::string name = std::string(methods[folder]) + "\\";
        spec.files.push_back({.name = name + "head", .data = head, .folder = folder});
        spec.files.push_back({.name = name + "tail", .data = tail, .folder = folder});
    }
    TempDir dir;
    writeCabinetFiles(spec, dir.str());
    ASSERT_TRUE(extract(dir / "set1.cab", dir / "out"));
    for (const char *method : methods) {
        EXPECT_EQ(TempDir::read(dir / "out/" + method + "/head"), head) << method;
        EXPECT_EQ(TempDir::read(dir / "out/" + method + "/tail"), tail) << method;
    }
}

TEST(ExtractDriver, ProgressShowsTheShareOfBytesBegunBeforeEachFile) {
    TempDir dir;
    CabSpec spec;
    // 100 + 100 + 200 = 400 bytes. Before each file the bar shows the bytes of earlier files over
    // the total: 0/400 = 0, 100/400 = 25, 200/400 = 50. The 100 is reached only after the run.
    spec.files = {{.name = "a", .data = pattern(100)},
                  {.name = "b", .data = pattern(100)},
                  {.name = "c", .data = pattern(200)}};
    writeCabinetFiles(spec, dir.str());
    RecordingSink sink;
    ExtractDriver driver(sink);
    ASSERT_TRUE(driver.run(dir / "set1.cab", dir.str()));
    EXPECT_EQ(sink.percents, (std::vector<int>{0, 25, 50}));
    // First the fixed opening status, then one "Fendra File:" line per entry.
    EXPECT_EQ(sink.statuses, (std::vector<std::string>{"正在解压文件...", "Fendra File: a",
                                                       "Fendra File: b", "Fendra File: c"}));
    EXPECT_EQ(driver.total(), 400);
    EXPECT_EQ(driver.percentage(), 100);

    // The next call starts from where the last one left the bar.
    RecordingSink again;
    ExtractDriver next(again, driver.percentage());
    ASSERT_TRUE(next.run(dir / "set1.cab", dir.str()));
    // The first value is the starting percentage passed in, 100 here, rather than a share of this
    // run.
    EXPECT_EQ(again.percents, (std::vector<int>{100, 25, 50}));
}

TEST(ExtractDriver, OnlyEmptyFilesShowAFullBar) {
    TempDir dir;
    CabSpec spec;
    spec.files = {{.name = "a", .data = {}}, {.name = "b", .data = {}}};
    writeCabinetFiles(spec, dir.str());
    RecordingSink sink;
    ExtractDriver driver(sink);
    ASSERT_TRUE(driver.run(dir / "set1.cab", dir.str()));
    // With only empty files the total is 0 bytes; the test expects exactly 0 and then 100.
    EXPECT_EQ(sink.percents, (std::vector<int>{0, 100}));
}

// The two fixed texts go to the progress sink, never to standard output.
TEST(ExtractDriver, MessagesForMissingAndForeignFiles) {
    TempDir dir;
    // A file that exists but is not a cabinet gives the second message; a path that does not exist
    // gives the first.
    TempDir::write(dir / "notes.txt", pattern(100));
    struct Case {
        std::string cabinet, message;
    } cases[] = {
        {dir / "absent.cab", "不能打开 '" + (dir / "absent.cab") + "' "},
        {dir / "notes.txt", "CabIsCabinet() failed: '" + (dir / "notes.txt") + "' 不是CAB压缩文件"},
    };
    for (const Case &c : cases) {
        RecordingSink sink;
        ExtractDriver driver(sink);
        // Capturing standard output shows that the messages go to the sink alone.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(driver.run(c.cabinet, dir.str()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Once per pass: the counting pass and the extracting pass.
        EXPECT_EQ(sink.reports, (std::vector<std::string>{c.message, c.message}));
    }
}

TEST(ExtractDriver, CabinetWithoutFolderIsOpenedInTheCurrentFolder) {
    TempDir dir;
    writeCabinetFiles(sampleSpec(), dir.str());
    std::string previous = fs::current_path().string();
    fs::current_path(dir.path());
    // Both paths are relative; the cabinet name has no folder part and is found in the current
    // folder.
    bool ok = extract("set1.cab", "out/");
    // The current folder is put back before any check, so later tests run in their usual folder.
    fs::current_path(previous);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fs::exists(dir / "out/docs/deep/x.txt"));
}

// Entries whose names would lead outside the destination are refused and
// the pass fails; nothing is written anywhere but below the destination.
TEST(ExtractDriver, RefusesNamesOutsideTheDestination) {
    // Parent steps, rooted and drive-letter names, an empty part and a '.' part. Each must be
    // refused even though a good entry comes before it.
    for (const char *name : {"..\\evil.txt", "\\evil.txt", "/evil.txt", "C:\\evil.txt",
                             "a\\..\\..\\evil.txt", "a\\\\evil.txt", ".\\evil.txt"}) {
        TempDir dir;
        CabSpec spec;
        spec.files = {{.name = "first.txt", .data = pattern(5)},
                      {.name = name, .data = pattern(5, 2)}};
        writeCabinetFiles(spec, dir.str());
        // Extracting into out/a means "..\evil.txt" would land in out, still inside the temporary
        // folder, where the file count below catches it.
        fs::create_directories(dir / "out/a");
        EXPECT_FALSE(extract(dir / "set1.cab", dir / "out/a")) << name;
        size_t files = 0;
        for (auto &entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file()) ++files;
        // first.txt was extracted before the refused entry ended the pass.
        EXPECT_EQ(files, 2u) << name << ": only the cabinet and first.txt";
        EXPECT_TRUE(fs::exists(dir / "out/a/first.txt"));
    }
}

TEST(ExtractDriver, PathsBeyondTheBufferLimitAreRefused) {
    TempDir dir;
    std::string dest = dir / "out";
    fs::create_directory(dest);
    CabSpec spec;
    // One byte is left for the terminating zero and one for the slash between destination and
    // name, so destination plus slash plus name is exactly kPathLimit - 1 bytes.
    size_t room = ExtractDriver::kPathLimit - 1 - (dest.size() + 1);
    spec.files = {{.name = std::string(room, 'f'), .data = pattern(5)}};
    writeCabinetFiles(spec, dir.str());
    EXPECT_TRUE(extract(dir / "set1.cab", dest)) << "a path of 255 bytes fits";
    // One byte more brings the path to kPathLimit bytes, which must be refused with nothing
    // created.
    spec.files[0].name += "g";
    writeCabinetFiles(spec, dir.str());
    EXPECT_FALSE(extract(dir / "set1.cab", dest));
    EXPECT_FALSE(fs::exists(dest + "/" + spec.files[0].name));
}

TEST(ExtractDriver, CabinetPathsBeyondTheBufferLimitAreRefused) {
    TempDir dir;
    std::string folder = dir.str();
    // Adds 41-byte parts until the folder name has at least 250 bytes, so the cabinet path with
    // "/set1.cab" has at least 259.
    while (folder.size() < 250)
        folder += "/" + std::string(40, 'd');
    fs::create_directories(folder);
    CabSpec spec;
    spec.files = {{.name = "a", .data = pattern(5)}};
    writeCabinetFiles(spec, folder);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(extract(folder + "/set1.cab", dir.str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the cabinet itself was readable";
    // Nothing from the cabinet reaches the destination.
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(ExtractDriver, ExistingLongerFileIsTruncated) {
    TempDir dir;
    CabSpec spec;
    spec.files = {{.name = "a.txt", .data = pattern(10)}};
    writeCabinetFiles(spec, dir.str());
    // The output path already holds 5000 bytes, against 10 in the cabinet; equal contents after
    // the run show the old tail was cut off.
    TempDir::write(dir / "a.txt", pattern(5000, 9));
    ASSERT_TRUE(extract(dir / "set1.cab", dir.str()));
    EXPECT_EQ(TempDir::read(dir / "a.txt"), spec.files[0].data);
}

// Read-only by the mode bits, for every user: root, whom access() lets write
// anywhere, replaced such files without a word.
TEST(ExtractDriver, ExistingReadOnlyFileFailsTheExtraction) {
    TempDir dir;
    CabSpec spec;
    spec.files = {{.name = "a.txt", .data = pattern(10)}};
    writeCabinetFiles(spec, dir.str());
    TempDir::write(dir / "a.txt", pattern(5, 9));
    // Only the owner read bit is left, so the file is read-only by its mode bits for any user
    // running the test.
    fs::permissions(dir / "a.txt", fs::perms::owner_read);
    RecordingSink sink;
    ExtractDriver driver(sink, 0);
    EXPECT_FALSE(driver.run(dir / "set1.cab", dir.str()));
    EXPECT_EQ(TempDir::read(dir / "a.txt"), pattern(5, 9));
    // Exactly one report, and the old contents stay.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_NE(sink.reports[0].find("'a.txt' is refused: the existing file is read-only"),
              std::string::npos)
        << sink.reports[0];
}

TEST(ExtractDriver, OutputThatCannotBeCreatedFailsTheExtraction) {
    TempDir dir;
    CabSpec spec;
    spec.files = {{.name = "a.txt", .data = pattern(10)}, {.name = "b.txt", .data = pattern(10)}};
    writeCabinetFiles(spec, dir.str());
    fs::create_directory(dir / "out");
    // Creating b.txt fails because a folder has that name; a.txt, extracted first, must stay.
    fs::create_directory(dir / "out/b.txt"); // a folder where the file should go
    EXPECT_FALSE(extract(dir / "set1.cab", dir / "out"));
    EXPECT_EQ(TempDir::read(dir / "out/a.txt"), spec.files[0].data) << "earlier files stay";
}

// A set whose second cabinet is missing ends the pass instead of asking for
// the cabinet forever; a complete set is followed through.
TEST(ExtractDriver, FollowsSetsAndStopsAtAMissingCabinet) {
    TempDir dir;
    CabSpec spec;
    // A 20000-byte cabinet limit with 4096-byte blocks spreads the 50000-byte file over more than
    // one cabinet, so set2.cab exists.
    spec.maxCabinetSize = 20000;
    spec.folders[0].blockSize = 4096;
    spec.files = {{.name = "big", .data = pattern(50000, 7)}};
    writeCabinetFiles(spec, dir.str());
    // dir / "" gives the temporary folder with a trailing slash.
    ASSERT_TRUE(extract(dir / "set1.cab", dir / ""));
    EXPECT_EQ(TempDir::read(dir / "big"), spec.files[0].data);
    // Without set2.cab the same call must return false.
    fs::remove(dir / "set2.cab");
    EXPECT_FALSE(extract(dir / "set1.cab", dir / ""));
}

// The counting pass gives the free-space check and the bar the bytes the
// extracting pass writes, also for files that run from cabinet to cabinet
// (a file may be listed in a later cabinet only as continued).
TEST(ExtractSession, CountsWhatTheExtractionWrites) {
    TempDir dir;
    CabSpec spec;
    spec.maxCabinetSize = 3000;
    spec.folders[0].blockSize = 1000;
    // Sizes 1, 4097, 0 and 5000 make 9098 bytes. With 1000-byte blocks in 3000-byte cabinets,
    // files are cut across cabinets, and set3.cab must exist.
    for (uint32_t size : {1u, 4097u, 0u, 5000u})
        spec.files.push_back({.name = "f" + std::to_string(size), .data = pattern(size)});
    writeCabinetFiles(spec, dir.str());
    ASSERT_TRUE(fs::exists(dir / "set3.cab"));
    // Counted once following the whole set and once starting from the first cabinet only; both
    // must come to 9098 bytes.
    for (const bool wholeSet : {true, false}) {
        SCOPED_TRACE(wholeSet ? "the whole set" : "from the first cabinet");
        NullProgress quiet;
        ExtractOptions options;
        options.followWholeSet = wholeSet;
        // Test-only mode with an empty destination string; only the counts are checked.
        options.testOnly = true;
        ExtractSession session(options, quiet);
        const ExtractResult result = session.run(dir / "set1.cab", "");
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.bytes, 1u + 4097u + 0u + 5000u);
        EXPECT_EQ(session.total(), result.bytes);
    }
}

// A damaged cabinet can make the extracting pass begin far more bytes than
// the counting pass saw (here 1.9 GB against 70 bytes); the bar
// still stays between 0 and 100.
TEST(ExtractSession, TheBarStaysWithinItsRangeWhenTheCountFallsShort) {
    const std::vector<uint8_t> damaged = {
        0x4d, 0x53, 0x43, 0x46, 0x00, 0x00, 0x04, 0x00, 0x8c, 0x02, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00,
        0x02, 0x00, 0x00, 0x00, 0x36, 0xf1, 0x12, 0x00, 0x00, 0x69, 0x00, 0x00, 0x00, 0x4d,
        0x53, 0x43, 0x46, 0x00, 0x00, 0x00, 0x00, 0xbd, 0x02, 0x00, 0x00, 0x00, 0xff, 0x64,
        0x00, 0x00, 0x00, 0x3c, 0x00, 0x00, 0x4d, 0x53, 0x73, 0x46, 0x00, 0xfd, 0xfe, 0xfe,
        0xff, 0xfd, 0xff, 0xfb, 0xfa, 0x34, 0x12, 0x00, 0x00, 0x08, 0x00, 0x04, 0x02, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x79, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01,
        0x00, 0x00, 0x21, 0x00, 0x62, 0x69, 0x6e, 0x5c, 0x74, 0x03, 0x00, 0x02, 0x0c, 0xdc,
        0x05, 0x00, 0x00, 0x00, 0x00, 0x6f, 0x6f, 0x6c, 0x00,
    };
    TempDir dir;
    TempDir::write(dir / "in.cab", damaged);
    fs::create_directory(dir / "out");
    RecordingSink sink;
    ExtractOptions options;
    // The second field is the free bytes, as in the room checks: 64 MiB here, so the room check
    // does not stop the run.
    options.freeSpace = [](const std::string &) {
        return std::optional(vorn::FreeSpace{0, 64u << 20});
    };
    ExtractSession session(options, sink);
    session.run(dir / "in.cab", dir / "out");
    // running() past total() is the case under test; percentage() must still be 100, and every
    // reported value must lie within 0 to 100.
    EXPECT_GT(session.running(), session.total());
    EXPECT_EQ(session.percentage(), 100);
    for (const int percent : sink.percents) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
}

// Each refusal has its own reason: a name with an empty part does not lead
// outside, and was once reported as if it did.
TEST(OutputFiles, SafeRelativeNames) {
    const char *outside = "its name leads outside the destination";
    const char *emptyPart =
        "its name has an empty part (two backslashes in a row, or one at its end)";
    struct Case {
        const char *entry;
        const char *relative; // nullptr: refused
        const char *reason;   // when refused
    } cases[] = {
        {"a.txt", "a.txt", nullptr},
        {"dir\\sub\\a.txt", "dir/sub/a.txt", nullptr},
        {"..a\\b..", "..a/b..", nullptr},
        {"", nullptr, "its name is empty"},
        {"..", nullptr, outside},
        {"a\\..", nullptr, outside},
        {"a\\.\\b", nullptr, "its name has a '.' part"},
        {"\\a", nullptr, outside},
        {"/a", nullptr, outside},
        {"c:a", nullptr, outside},
        {"a\\", nullptr, emptyPart},
        {"a\\\\b", nullptr, emptyPart},
    };
    for (const Case &c : cases) {
        std::string relative;
        // reason starts as "unset" so the test can see it was written: nullptr on success, the
        // expected text on refusal.
        const char *reason = "unset";
        bool ok = outputfiles::safeRelativeName(c.entry, &relative, &reason);
        EXPECT_EQ(ok, c.relative != nullptr) << c.entry;
        if (ok && c.relative) {
            EXPECT_EQ(relative, c.relative);
            EXPECT_EQ(reason, nullptr);
        } else {
            EXPECT_STREQ(reason, c.reason) << c.entry;
        }
    }
}

TEST(OutputFiles, DosTimesOutOfRangeAreNotConverted) {
    int64_t seconds = 0;
    // 2024 is a leap year, and 23:59:58 is the last DOS time, since seconds are kept in two-second
    // steps.
    EXPECT_TRUE(outputfiles::dosToUnixTime(dosDate(2024, 2, 29), dosTime(23, 59, 58), &seconds));
    // In order: 29 February 2023, month 13, day 0 (the low five date bits cleared), hour 24, and a
    // seconds field of 0x1E, which is 30 steps or 60 seconds.
    for (auto [date, time] : {std::pair{dosDate(2023, 2, 29), dosTime(1, 1, 1)},
                              std::pair{dosDate(2023, 13, 1), dosTime(1, 1, 1)},
                              std::pair{uint16_t(dosDate(2023, 1, 1) & ~0x1F), dosTime(1, 1, 1)},
                              std::pair{dosDate(2023, 1, 1), dosTime(24, 0, 0)},
                              std::pair{dosDate(2023, 1, 1), uint16_t(0x1E)}})
        EXPECT_FALSE(outputfiles::dosToUnixTime(date, time, &seconds)) << date << " " << time;
}

TEST(TerminalProgress, DrawsBarPercentAndTheEndOfTheStatus) {
    std::FILE *sink = std::tmpfile();
    {
        // A 10-character bar: 45% draws 4 '#' and 6 '-', and the percent is right-aligned in three
        // places.
        TerminalProgress progress(sink, 10);
        progress.setStatus("Fendra File: a.txt");
        progress.setPercent(45);
        EXPECT_EQ(progress.line(), "[####------]  45% Fendra File: a.txt");
        progress.setStatus("Fendra File: " + std::string(60, 'x'));
        // The 73-byte status is cut to "..." plus its last 40 bytes, keeping the end of the name.
        EXPECT_EQ(progress.line(), "[####------]  45% ..." + std::string(40, 'x'));
        progress.setPercent(250);
        // 250 is shown as 100 with a full bar.
        EXPECT_EQ(progress.line().substr(0, 17), "[##########] 100%");
    }
    std::fclose(sink);
}

TEST(NameDisplay, ControlCharactersAndBrokenUtf8AreEscaped) {
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"plain\\dir\\a.txt", "plain\\dir\\a.txt"},
        {"\xe4\xb8\xad\xe6\x96\x87.txt", "\xe4\xb8\xad\xe6\x96\x87.txt"}, // valid UTF-8 stays
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"line\nforged", "line\\nforged"},
        {"tab\there\r", "tab\\there\\r"},
        {"del\x7f", "del\\x7f"},
        {"c1\xc2\x9b", "c1\\xc2\\x9b"},            // U+009B, the one-byte CSI
        {"bad\xff\xfe", "bad\\xff\\xfe"},          // not UTF-8
        {"cut\xe4\xb8", "cut\\xe4\\xb8"},          // a sequence cut short
        {"long\xc0\xaf", "long\\xc0\\xaf"},        // an overlong '/'
        {"sur\xed\xa0\x80", "sur\\xed\\xa0\\x80"}, // a surrogate
    };
    // Valid UTF-8 stays as it is. Control bytes become backslash escapes, and each byte of a
    // malformed or C1 sequence becomes a backslash-x hex code.
    for (const Case &c : cases)
        EXPECT_EQ(escapeName(c.name), c.shown) << c.shown;
}

// The reader writes an entry through a channel; no entry may produce more
// than it declared, whatever the decoder hands over.
TEST(OutputChannels, BytesBeyondTheDeclaredSizeAreRefused) {
    struct Counting : OutputChannel {
        using OutputChannel::OutputChannel;
        // The comma expression adds the size and accepts every call.
        bool take(const uint8_t *, uint32_t size) override { return (taken += size), true; }
        size_t taken = 0;
    };
    // The channel declares 10 bytes; the raw pointer lets the test read its count after channels
    // takes ownership.
    auto owned = std::make_unique<Counting>(10);
    Counting *channel = owned.get();
    const int handle = channels::attach(std::move(owned));
    // Handles lie below -1, apart from the -1 that write returns on refusal.
    EXPECT_LT(handle, -1);
    const uint8_t bytes[16] = {};
    EXPECT_EQ(channels::write(handle, bytes, 6), 6);
    // 6 + 5 = 11 is more than 10, so the whole write is refused. 6 + 4 = 10 then fits exactly, and
    // taken of 10 shows the refused write passed nothing on.
    EXPECT_EQ(channels::write(handle, bytes, 5), -1);
    EXPECT_EQ(channels::write(handle, bytes, 4), 4);
    EXPECT_EQ(channel->taken, 10u);
    EXPECT_EQ(channels::close(handle), 0);
    EXPECT_EQ(channels::write(handle, bytes, 1), -1) << "a closed channel takes nothing";
}
