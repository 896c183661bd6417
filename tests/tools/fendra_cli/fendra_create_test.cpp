// fendra create end to end: trees stored with each method, alone or as a set
// split by size, come back byte for byte with their names, dates and
// read-only bits through fendra extract; refusals and usage errors write
// nothing.
#include "cabinet_create.h"
#include "memory_fs.h"
#include "reader_harness.h"
#include "temp_dir.h"
#include "test_bytes.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the built fendra tool in the test's temporary folder and returns its exit status and
// captured output.
ToolRun fendra(const TempDir &dir, const std::string &arguments) {
    return runTool(VORN_FENDRA_TOOL, dir, arguments);
}

// A fixed local modification time (an even second, as the format keeps).
constexpr time_t kStamp = 1615000000; // 2021-03-06

// readOnly makes writeTree remove the owner write bit after the file is written.
struct TreeFile {
    std::string path; // below src/
    std::vector<uint8_t> bytes;
    bool readOnly = false;
};

// Byte i is the word list's character at (i * 7 + i / 61) modulo its length. This gives the same
// text on every run, with a pattern that shifts every 61 bytes.
std::vector<uint8_t> text(size_t size) {
    static const char words[] = "specimen force elongation yield tensile load cell crosshead ";
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(words[(i * 7 + i / 61) % (sizeof words - 1)]);
    return bytes;
}

// Names that are not plain ASCII, a read-only file, an empty and a one-byte
// file, and more data than the smallest windows hold.
std::vector<TreeFile> sampleTree() {
    // The seven entries here are what the progress-line test counts in "Created t.cab: 7 files".
    return {
        {"a.txt", text(5000)},
        {"empty.bin", {}},
        {"docs/r\xC3\xA9sum\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87.txt", text(3000)},
        {"docs/readonly.txt", text(700), true},
        {"deep/er/one.bin", {0x42}},
        {"deep/big.bin", pattern(90000, 5)},
        {"deep/long.txt", text(70000)},
    };
}

// Each file is written, then both its access and modification times are set to kStamp. Write
// permission is removed last, because writing to the file afterwards could fail.
void writeTree(const TempDir &dir, const std::vector<TreeFile> &tree) {
    for (const TreeFile &file : tree) {
        const std::string path = dir / ("src/" + file.path);
        fs::create_directories(fs::path(path).parent_path());
        TempDir::write(path, file.bytes);
        struct timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
        // An ASSERT inside a helper returns only from the helper. The failure is recorded, but the
        // calling test goes on.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        if (file.readOnly) fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    }
}

bool writable(const std::string &path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// The entries the reader finds in the set from `first` on, by name, with
// their attributes.
std::map<std::string, uint16_t> entriesOf(const TempDir &dir, const std::vector<fs::path> &cabs) {
    // Each cabinet is loaded into memory under its bare file name, the same kind of name passed to
    // unpack for the first one.
    MemoryFs memory;
    for (const fs::path &cab : cabs)
        memory.files[cab.filename().string()] = TempDir::read(cab.string());
    ReaderHarness reader(memory);
    EXPECT_TRUE(reader.unpack(cabs.front().filename().string())) << dir.str();
    std::map<std::string, uint16_t> entries;
    // Only copy-file notifications carry entries. The map is keyed by stored name, so a name
    // stored twice would collapse, and the caller's size check would then fail.
    for (const ReaderEvent &event : reader.events)
        if (event.kind == notifyCopyFile) entries[event.string1] = event.attributes;
    return entries;
}

// Turns a tree path into the backslash form that names take inside a cabinet.
std::string storedName(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

} // namespace

TEST(FendraCreate, RoundTripsThroughExtract) {
    // Each method is run alone and also split by a size limit. Upper-case method names are
    // accepted as well.
    struct Case {
        const char *method;
        uint32_t maxSize; // 0: one cabinet
    } cases[] = {
        {"stored", 0},     {"mszip", 0},      {"lzx:15", 0},     {"lzx:21", 0},
        {"quantum:10", 0}, {"quantum:21", 0}, {"stored", 20000}, {"mszip", 40000},
        {"MSZIP", 70000},  {"lzx:16", 40000}, {"LZX:21", 40000}, {"quantum:15", 40000},
    };
    const std::vector<TreeFile> tree = sampleTree();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " max " + std::to_string(c.maxSize));
        // A new folder for each case keeps cabinets from earlier cases out of the set scan below.
        TempDir dir;
        writeTree(dir, tree);
        // -C src makes stored names relative to src, so they match TreeFile::path.
        std::string arguments = "create data.cab -m " + std::string(c.method) + " -C src .";
        if (c.maxSize) arguments += " --max-size " + std::to_string(c.maxSize);
        ToolRun created = fendra(dir, arguments);
        ASSERT_EQ(created.status, 0) << created.err;
        EXPECT_EQ(created.err, ""); // no progress line off a terminal

        std::vector<fs::path> cabinets{dir / "data.cab"};
        // Later members are named data2.cab, data3.cab and so on, and the scan stops at the first
        // number that has no file.
        for (int i = 2; fs::exists(dir / ("data" + std::to_string(i) + ".cab")); ++i)
            cabinets.push_back(dir / ("data" + std::to_string(i) + ".cab"));
        if (c.maxSize) {
            EXPECT_GT(cabinets.size(), 1u);
            // Every member of the set must fit the limit, not only the last one.
            for (const fs::path &cab : cabinets)
                EXPECT_LE(fs::file_size(cab), c.maxSize) << cab;
        } else {
            EXPECT_EQ(cabinets.size(), 1u);
        }

        std::map<std::string, uint16_t> entries = entriesOf(dir, cabinets);
        ASSERT_EQ(entries.size(), tree.size());
        for (const TreeFile &file : tree) {
            bool ascii = std::all_of(file.path.begin(), file.path.end(),
                                     [](char ch) { return uint8_t(ch) < 0x80; });
            // The expected attributes are 0x20, plus 0x01 for read-only, plus 0x80 when the path
            // has any byte of 0x80 or above, the same rule entryAttributes follows.
            uint16_t expected = 0x20 | (file.readOnly ? 0x01 : 0) | (ascii ? 0 : 0x80);
            EXPECT_EQ(entries[storedName(file.path)], expected) << file.path;
        }

        // Extraction starts at data.cab and has to bring back every file's bytes, modification
        // time and owner write bit.
        ToolRun extracted = fendra(dir, "extract data.cab -d out");
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        for (const TreeFile &file : tree) {
            const std::string path = dir / ("out/" + file.path);
            EXPECT_EQ(TempDir::read(path), file.bytes) << file.path;
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0) << file.path;
            EXPECT_EQ(st.st_mtime, kStamp) << file.path;
            EXPECT_EQ(writable(path), !file.readOnly) << file.path;
        }
    }
}

// Stored names keep the paths as given, relative to any -C folder, without a leading "./" or "/".
// They are compared in std::map order, which sorts by name, not in the order of the walk.
TEST(FendraCreate, StoredNamesFollowThePathsGiven) {
    TempDir dir;
    writeTree(dir, {{"a.txt", text(10)}, {"sub/b.txt", text(20)}});
    const std::string absolute = dir / "src/a.txt";
    // An absolute path is stored without its leading slash, and its folders become
    // backslash-separated.
    struct Case {
        std::string arguments;
        std::vector<std::string> names;
    } cases[] = {
        {"src", {"src\\a.txt", "src\\sub\\b.txt"}},
        {"-C src .", {"a.txt", "sub\\b.txt"}},
        {"./src/sub/", {"src\\sub\\b.txt"}},
        {"-C src/ sub a.txt", {"a.txt", "sub\\b.txt"}},
        {"src src/a.txt", {"src\\a.txt", "src\\sub\\b.txt"}}, // the same file once
        {"'" + absolute + "'", {storedName(absolute.substr(1))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        // Each case writes names.cab again in dir, outside src, replacing the previous case's
        // cabinet.
        ToolRun run = fendra(dir, "create names.cab " + c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> names;
        for (const auto &[name, attributes] : entriesOf(dir, {dir / "names.cab"}))
            names.push_back(name);
        EXPECT_EQ(names, c.names);
    }
}

// A cabinet (or set) written into the folder being stored, created again:
// the cabinets it replaces are not stored in it.
TEST(FendraCreate, LeavesOutTheCabinetsItReplaces) {
    TempDir dir;
    writeTree(dir, {{"a.bin", pattern(100000, 1)}});
    for (const char *limit : {"", " --max-size 40000"}) {
        SCOPED_TRACE(limit);
        // The second run finds the first run's cabinets inside src. With --max-size 40000, the
        // 100000 stored bytes span at least three members, and every one of them must be left out.
        for (int run = 0; run < 2; ++run)
            ASSERT_EQ(
                fendra(dir, std::string("create src/c.cab -m stored -C src .") + limit).status, 0);
        // Clears the previous round's extraction so that only this round's files are listed.
        fs::remove_all(dir / "out");
        ASSERT_EQ(fendra(dir, "extract src/c.cab -d out").status, 0);
        std::vector<std::string> stored;
        for (const auto &entry : fs::directory_iterator(dir / "out"))
            stored.push_back(entry.path().filename().string());
        EXPECT_EQ(stored, std::vector<std::string>{"a.bin"});
    }
}

TEST(FendraCreate, FollowsSymlinksOnlyWhenAsked) {
    TempDir dir;
    writeTree(dir, {{"a.txt", text(10)}});
    // The link is relative, so it resolves inside src. With -L, the target's bytes are stored
    // under the link's name and extracted as a regular file.
    fs::create_symlink("a.txt", dir / "src/link");
    ToolRun run = fendra(dir, "create l.cab -L -C src link");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(fendra(dir, "extract l.cab -d out").status, 0);
    EXPECT_EQ(TempDir::read(dir / "out/link"), text(10));
    EXPECT_FALSE(fs::is_symlink(dir / "out/link"));
}

TEST(FendraCreate, DrawsAProgressLineOnATerminal) {
    // Without script(1) the test is skipped rather than failed.
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    TempDir dir;
    writeTree(dir, sampleTree());
    // script(1) runs the command on a pseudo-terminal and copies what it draws.
    ToolRun run =
        runTool("script", dir, "-qec \"'" VORN_FENDRA_TOOL "' create t.cab -C src .\" /dev/null");
    ASSERT_EQ(run.status, 0) << run.err;
    // A carriage return followed by the erase-to-end-of-line escape shows that the bar is redrawn
    // in place.
    EXPECT_NE(run.out.find("\r\033[K[##############################] 100%"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Created t.cab: 7 files"), std::string::npos) << run.out;
}

TEST(FendraCreate, RefusesWhatCannotBeStoredAndWritesNothing) {
    struct Case {
        const char *name;
        std::function<void(const TempDir &)> prepare;
        std::string arguments;
        const char *message; // expected in standard error
    } cases[] = {
        {"symlink", [](const TempDir &d) { fs::create_symlink("a.txt", d / "src/link"); }, "src",
         "fendra: src/link: is a symbolic link"},
        {"fifo", [](const TempDir &d) { mkfifo((d / "src/fifo").c_str(), 0644); }, "src",
         "fendra: src/fifo: is a FIFO"},
        {"link loop", [](const TempDir &d) { fs::create_directory_symlink(".", d / "src/loop"); },
         "-L src", "src/loop: leads back into a folder"},
        {"missing", [](const TempDir &) {}, "src nothere", "fendra: nothere: No such file"},
        {"dot-dot", [](const TempDir &) {}, "-C src ../src", "lead outside"},
        {"backslash", [](const TempDir &d) { TempDir::write(d / "src/b\\c", {1}); }, "src",
         "src/b\\c: its name holds a backslash"},
        {"not UTF-8", [](const TempDir &d) { TempDir::write(d / "src/\xFF\x1B.txt", {1}); }, "src",
         "fendra: src/\\xff\\x1b.txt: its name is not valid UTF-8"},
        {"long name",
         [](const TempDir &d) {
             // With the argument src, the stored name is "src\dir\" (8 bytes) plus 252 bytes, 260
             // in all, which is over the 255-byte limit.
             fs::create_directory(d / "src/dir");
             TempDir::write(d / ("src/dir/" + std::string(252, 'n')), {1});
         },
         "src", "stored name is longer than 255 bytes"},
        {"too much input",
         [](const TempDir &d) { fs::resize_file(d / "src/a.txt", (uint64_t(1) << 30) + 1); }, "src",
         "builds cabinets in memory"},
        {"limit too small", [](const TempDir &) {}, "--max-size 60 src",
         "--max-size 60 is too small"},
    };
    // Each case starts from a new folder holding only a.txt, and prepare then adds the thing to be
    // refused. Status 1, with neither out.cab nor out2.cab present, shows that nothing was
    // written.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeTree(dir, {{"a.txt", text(100)}});
        c.prepare(dir);
        ToolRun run = fendra(dir, "create out.cab " + c.arguments);
        EXPECT_EQ(run.status, 1);
        // The message is matched as a substring. In the not-UTF-8 case, the name's bytes appear
        // escaped as \xff\x1b, not raw.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir / "out.cab"));
        EXPECT_FALSE(fs::exists(dir / "out2.cab"));
    }
}

// A file that grows between the walk and its read (here to 256 MiB, sparse)
// is read only as far as the input limit allows, then refused: the tool
// never holds the grown file.
TEST(FendraCreate, FileGrowingWhileReadIsRefusedWithinTheLimit) {
    // This test calls createCabinet directly. When the progress status names b.bin, the file is
    // extended in place, after the walk has seen it as one byte.
    TempDir dir;
    writeTree(dir, {{"a.txt", text(1000)}, {"b.bin", {1}}});
    class GrowingB : public NullProgress {
    public:
        explicit GrowingB(std::string path) : path_(std::move(path)) {}
        void setStatus(const std::string &text) override {
            if (text == path_) {
                // off_t(256) << 20 is 256 MiB. truncate extends the file to that length without
                // writing any data.
                EXPECT_EQ(::truncate(path_.c_str(), off_t(256) << 20), 0);
            }
        }

    private:
        std::string path_;
    } progress(dir / "src/b.bin");
    CreateOptions options;
    options.cabinet = dir / "out.cab";
    options.paths = {dir / "src"};
    // 64 << 10 is 65536 bytes, the figure quoted in the expected problem.
    options.maxInput = 64 << 10;
    struct rusage before {
    }, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const CreateResult result = createCabinet(options, progress);
    ::getrusage(RUSAGE_SELF, &after);

    EXPECT_FALSE(result.ok);
    // Only b.bin is reported; a.txt causes no problem.
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0], dir / "src/b.bin" +
                                      ": the files grew while being read beyond the 65536 "
                                      "bytes fendra create takes");
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 << 10) << "kilobytes more at the peak";
    EXPECT_FALSE(fs::exists(dir / "out.cab"));
}

// Status 2 marks a usage error, unlike the 1 given for refusals. The cases cover missing
// arguments, window numbers out of range, an unknown method, an option with no value, limits of 0
// and 2^32, a value written as 12k, and an option create does not take.
TEST(FendraCreate, UsageErrorsExitWithTwo) {
    TempDir dir;
    writeTree(dir, {{"a.txt", text(10)}});
    const char *cases[] = {
        "create",
        "create out.cab",
        "create out.cab -m lzx:22 src",
        "create out.cab -m quantum:9 src",
        "create out.cab -m zip src",
        "create out.cab -m",
        "create out.cab --max-size 0 src",
        "create out.cab --max-size 4294967296 src",
        "create out.cab --max-size=12k src",
        "create out.cab -C",
        "create out.cab --level 9 src",
    };
    for (const char *arguments : cases) {
        ToolRun run = fendra(dir, arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("Usage: fendra create"), std::string::npos) << arguments;
        EXPECT_FALSE(fs::exists(dir / "out.cab")) << arguments;
    }
}

// A folder (or the file) swapped for a link to somewhere outside between
// the walk and the read: without -L the read is refused, at every depth,
// instead of storing the outside file's bytes under the walked name.
TEST(FendraCreate, PartOfThePathSwappedForALinkAfterTheWalkIsNotFollowed) {
    // The top folder, the inner folder and the file are each moved away in turn and replaced by a
    // symlink into outside/.
    const char *swapped[] = {"src/sub", "src/sub/deeper", "src/sub/deeper/f.txt"};
    for (const char *part : swapped) {
        SCOPED_TRACE(part);
        TempDir dir;
        writeTree(dir, {{"sub/deeper/f.txt", text(100)}});
        fs::create_directories(dir / "outside/deeper");
        TempDir::write(dir / "outside/deeper/f.txt", {'s', 'e', 'c', 'r', 'e', 't'});
        // The copy at outside/f.txt gives the file-level link a target holding the same outside
        // bytes.
        fs::copy(dir / "outside/deeper/f.txt", dir / "outside/f.txt");
        class Swapper : public NullProgress {
        public:
            Swapper(const TempDir &dir, std::string part) : dir_(dir), part_(std::move(part)) {}
            void setStatus(const std::string &text) override {
                // Acts only when the status names f.txt, between the walk and the read of its
                // bytes.
                if (text != dir_ / "src/sub/deeper/f.txt") return;
                fs::rename(dir_ / part_, dir_ / "moved");
                // The target keeps the walked path resolvable. For src/sub it is outside itself,
                // which holds deeper/f.txt; for src/sub/deeper it is outside/deeper; for the file
                // it is outside/f.txt.
                const std::string target = fs::path(part_).filename() == "f.txt" ? "f.txt"
                                           : part_ == "src/sub"                  ? "."
                                                                                 : "deeper";
                fs::create_symlink(dir_ / ("outside/" + target), dir_ / part_);
            }

        private:
            const TempDir &dir_;
            std::string part_;
        } progress(dir, part);
        CreateOptions options;
        options.cabinet = dir / "out.cab";
        // No follow-links option is set here, so the default behaviour without -L applies.
        options.paths = {dir / "src"};
        const CreateResult result = createCabinet(options, progress);
        EXPECT_FALSE(result.ok);
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_EQ(result.problems[0], dir / "src/sub/deeper/f.txt" +
                                          ": cannot be read: a symbolic link (or a file) stands "
                                          "on its way since the walk, where a folder or the file "
                                          "was; links are followed only with -L");
        EXPECT_FALSE(fs::exists(dir / "out.cab"));
    }
}
